// The one table of requests against the dispatch, the fault plan's names and the README.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "emulator/tuner/fault_plan.h"
#include "emulator/tuner/request_table.h"
#include "support/box_test.h"

namespace {

class RequestTableTest : public testsupport::BoxTest {};

// The lines of a markdown table in a file, from its header line to the first blank line.
std::string tableIn(const std::string& path, const std::string& header) {
  std::ifstream in(path);
  std::string line, out;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!inside && line.rfind(header, 0) == 0) inside = true;
    if (!inside) continue;
    if (line.empty()) break;
    out += line + "\n";
  }
  return out;
}

TEST(RequestTable, ReadmeHoldsTheTable) {
  std::string readme = std::string(SCRUTA_SOURCE_DIR) + "/emulator/tuner/README.md";
  EXPECT_EQ(tableIn(readme, "| Request |"), emu::requestTableMarkdown())
      << "emulator/tuner/README.md's request table must be this one:\n" << emu::requestTableMarkdown();
}

TEST(RequestTable, NamesAndCodesGoBothWaysOnce) {
  std::set<unsigned long> codes;
  std::set<std::string> names;
  for (const emu::RequestRow& r : emu::requestTable()) {
    SCOPED_TRACE(r.name);
    EXPECT_TRUE(codes.insert(r.code).second);
    EXPECT_TRUE(names.insert(r.name).second);
    EXPECT_EQ(emu::requestFromName(r.name), r.code);
    EXPECT_STREQ(emu::requestName(r.code), r.name);
    EXPECT_EQ(emu::requestRow(r.device, r.code), &r);
    EXPECT_EQ(emu::requestRow(r.device == emu::DeviceKind::Frontend ? emu::DeviceKind::Sec : emu::DeviceKind::Frontend,
                              r.code),
              nullptr);
    EXPECT_STRNE(emu::knobName(r.cost), "") << "the cost is a registered knob";
  }
  EXPECT_EQ(emu::requestFromName("FE_NOT_A_REQUEST"), 0u);
  EXPECT_EQ(emu::requestName(0), nullptr);
}

// A valid argument for each request the driver serves.
struct Arguments {
  uint32_t word = 0;
  uint16_t half = 0;
  FrontendParameters frontend{};
  secCommand command{};
  secCmdSequence sequence{};
  Arguments() {
    frontend.Frequency = 1178000;
    frontend.Inversion = INVERSION_AUTO;
    frontend.u.qpsk.SymbolRate = 27500000;
    sequence = {SEC_VOLTAGE_18, SEC_MINI_NONE, SEC_TONE_ON, 0, nullptr};
  }
  void* forRequest(unsigned long code) {
    switch (code) {
      case FE_SET_FRONTEND: case FE_GET_FRONTEND: return &frontend;
      case SEC_SEND_SEQUENCE: return &sequence;
      case SEC_SET_TONE: return reinterpret_cast<void*>(static_cast<intptr_t>(SEC_TONE_ON));
      case SEC_SET_VOLTAGE: return reinterpret_cast<void*>(static_cast<intptr_t>(SEC_VOLTAGE_18));
      case FE_READ_SIGNAL_STRENGTH: case FE_READ_SNR: return &half;
      default: return &word;
    }
  }
};

const char* pathOf(emu::DeviceKind d) {
  return d == emu::DeviceKind::Frontend ? "/dev/dvb/card0/frontend0" : "/dev/dvb/card0/sec0";
}

// Each served row reaches the tuner under its own name and costs its own knob; the
// rows that write are refused on a device opened read-only, the others are not.
TEST_F(RequestTableTest, EveryServedRowReachesTheTunerAtItsCost) {
  load(testsupport::ScenarioBuilder().satellite(192, 0).carrier(11778, emu::Polarisation::Horizontal, 27500).build());
  emu::RequestLog& log = emu::box().tuner().requests();
  for (const emu::RequestRow& r : emu::requestTable()) {
    if (!r.supported) continue;   // EOPNOTSUPP and its log line: fault_plan_test
    SCOPED_TRACE(r.name);
    emu::box().knobs().*(r.cost) = 4321;   // a figure no other knob has
    Arguments args;
    int rw = ::open(pathOf(r.device), O_RDWR);
    int ro = ::open(pathOf(r.device), O_RDONLY);
    ASSERT_GE(rw, 0);
    ASSERT_GE(ro, 0);
    log.clear();
    log.enable(true);
    uint64_t before = emu::box().clock().now();
    EXPECT_EQ(::ioctl(rw, r.code, args.forRequest(r.code)), 0) << std::strerror(errno);
    EXPECT_EQ(emu::box().clock().now() - before, 4321u);
    log.enable(false);
    auto records = log.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_STREQ(records[0].request, r.name);
    errno = 0;
    int on_read_only = ::ioctl(ro, r.code, args.forRequest(r.code));
    if (r.writes) {
      EXPECT_EQ(on_read_only, -1);
      EXPECT_EQ(errno, EPERM);
    } else {
      EXPECT_EQ(on_read_only, 0) << std::strerror(errno);
    }
    ::close(rw);
    ::close(ro);
    emu::box().knobs() = emu::Knobs();
  }
}

}  // namespace
