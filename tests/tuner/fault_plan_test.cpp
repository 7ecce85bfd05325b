// Injected failures on the devices, and the one dispatch's answers to requests
// it does not implement.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "support/box_test.h"
#include "support/frontend_client.h"

using emu::Polarisation;
using testsupport::FrontendClient;
using testsupport::ScenarioBuilder;

namespace {

// Each test starts from one satellite with a single carrier at 11778 H, 27500, so a tuning there
// can lock.
class FaultPlanTest : public testsupport::BoxTest {
protected:
  void SetUp() override {
    BoxTest::SetUp();
    load(ScenarioBuilder().satellite(192, 0).carrier(11778, Polarisation::Horizontal, 27500).build());
  }
};

TEST_F(FaultPlanTest, OpenFailsWithTheGivenErrno) {
  // The rule matches only this path: sec0 still opens, and clear() removes the rule so the
  // frontend opens again.
  emu::box().faults().failOpen("/dev/dvb/card0/frontend0", EBUSY);
  errno = 0;
  EXPECT_EQ(::open("/dev/dvb/card0/frontend0", O_RDWR), -1);
  EXPECT_EQ(errno, EBUSY);
  int sec = ::open("/dev/dvb/card0/sec0", O_RDWR);
  EXPECT_GE(sec, 0);
  ::close(sec);
  emu::box().faults().clear();
  int fe = ::open("/dev/dvb/card0/frontend0", O_RDWR);
  EXPECT_GE(fe, 0);
  ::close(fe);
}

TEST_F(FaultPlanTest, RequestFailsFromItsNthCallForKCalls) {
  FrontendClient fc;
  fc.tune(11778, 0, 27500);
  // Failing from the 3rd call for 2 calls gives the pattern 0, 0, EIO, EIO, 0, 0 below; with no
  // errno given, the failure is EIO.
  emu::box().faults().failRequest(FE_READ_SIGNAL_STRENGTH, 3, 2);
  std::vector<int> results;
  for (int i = 0; i < 6; ++i) {
    uint16_t v = 0;
    errno = 0;
    int r = ::ioctl(fc.frontend(), FE_READ_SIGNAL_STRENGTH, &v);
    results.push_back(r == 0 ? 0 : errno);
  }
  EXPECT_EQ(results, (std::vector<int>{0, 0, EIO, EIO, 0, 0}));
  // Other requests are not touched.
  EXPECT_NE(fc.waitStatus(), 0u);
}

TEST_F(FaultPlanTest, FailingSecSequenceLeavesTheSwitchAlone) {
  FrontendClient fc;
  fc.tune(11778, 0, 27500);
  // The SEC sequence for port 2 fails, yet the frontend is still set, and the tuner keeps the port
  // and voltage of the first tuning.
  emu::box().faults().failSecSequence(EIO);
  testsupport::LnbSettings port2;
  port2.diseqc_port = 2;
  auto sent = fc.tune(11778, 1, 27500, port2);
  EXPECT_EQ(sent.sec_result, -1);
  EXPECT_EQ(sent.set_result, 0);   // the tuning itself goes on
  emu::TunerState st = emu::box().tuner().state();
  EXPECT_EQ(st.port, 0);
  EXPECT_EQ(st.voltage, SEC_VOLTAGE_18);
}

TEST_F(FaultPlanTest, DroppedLocksHideTheNextLockedReadsOnly) {
  FrontendClient fc;
  fc.tune(11778, 0, 27500);
  ASSERT_TRUE(fc.waitStatus() & FE_HAS_LOCK);
  const uint32_t locked = fc.status();
  ASSERT_TRUE(locked & FE_HAS_LOCK);
  // The next two reads that would report a lock lose FE_HAS_SYNC and FE_HAS_LOCK but keep every
  // other bit; the third read is whole again.
  emu::box().faults().dropLocks(2);
  std::vector<uint32_t> reads;
  for (int i = 0; i < 3; ++i) reads.push_back(fc.status());
  const uint32_t dropped = locked & ~uint32_t(FE_HAS_SYNC | FE_HAS_LOCK);
  EXPECT_EQ(reads, (std::vector<uint32_t>{dropped, dropped, locked}));
  // A read without a lock does not use up the count.
  emu::box().faults().dropLocks(1);
  // The unlocked waitStatus here leaves the single dropped lock unspent, so the first locked read
  // after retuning to 11778 consumes it.
  fc.tune(11900, 0, 27500);   // nothing there
  const uint32_t empty = fc.waitStatus();
  EXPECT_FALSE(empty & FE_HAS_LOCK);
  fc.tune(11778, 0, 27500);
  EXPECT_EQ(fc.waitStatus(), dropped);
  EXPECT_EQ(fc.status(), locked);
}

// One rule string and whether add() must accept it.
struct RuleCase {
  const char* rule;
  bool ok;
};

TEST_F(FaultPlanTest, RulesAsText) {
  // The accepted forms shown: open and read need an absolute path, and open needs an errno name or
  // number; request needs a known request name and a start of at least 1, optionally followed by
  // xK with a numeric K (0 allowed) and =errno; read takes an optional numeric @count; sec takes
  // an optional errno name; readonly accepts EACCES but not EIO.
  const RuleCase cases[] = {
      {"open:/dev/dvb/card0/sec0=ENOENT", true},
      {"open:/var/tuxbox/plugins/scrutafasci.conf=13", true},
      {"request:FE_READ_STATUS@3x2", true},
      {"request:FE_SET_FRONTEND@1x0=EBUSY", true},
      {"sec", true},
      {"sec=EIO", true},
      {"readonly", true},
      {"readonly=EACCES", true},
      {"readonly=EIO", false},
      {"open:relative=ENOENT", false},
      {"open:/dev/dvb/card0/sec0", false},
      {"request:FE_MAKE_COFFEE@1", false},
      {"request:FE_READ_STATUS@0", false},
      {"request:FE_READ_STATUS@2xmany", false},
      {"sec=EWHATEVER", false},
      {"read:/var/tuxbox/plugins/scrutafasci.skip", true},
      {"read:/var/tuxbox/plugins/scrutafasci.skip@12=EIO", true},
      {"read:/var/tuxbox/plugins/scrutafasci.skip@many", false},
      {"read:relative@3", false},
      {"bogus", false},
  };
  for (const RuleCase& c : cases) {
    std::string error;
    // add() returns true exactly when error stays empty, and a rejection's message must quote the
    // rejected rule.
    EXPECT_EQ(emu::box().faults().add(c.rule, &error), c.ok) << c.rule;
    EXPECT_EQ(error.empty(), c.ok) << c.rule << ": " << error;
    if (!c.ok) {
      EXPECT_NE(error.find(c.rule), std::string::npos) << error;
    }
  }
}

TEST_F(FaultPlanTest, TextRulesTakeEffect) {
  std::string error;
  // @2x1 fails only the second FE_READ_STATUS call, with EAGAIN instead of the default.
  ASSERT_TRUE(emu::box().faults().add("request:FE_READ_STATUS@2x1=EAGAIN", &error)) << error;
  ASSERT_TRUE(emu::box().faults().add("open:/dev/dvb/card0/sec0=ENOENT", &error)) << error;
  errno = 0;
  EXPECT_EQ(::open("/dev/dvb/card0/sec0", O_RDWR), -1);
  EXPECT_EQ(errno, ENOENT);
  int fe = ::open("/dev/dvb/card0/frontend0", O_RDWR);
  ASSERT_GE(fe, 0);
  uint32_t s;
  EXPECT_EQ(::ioctl(fe, FE_READ_STATUS, &s), 0);
  EXPECT_EQ(::ioctl(fe, FE_READ_STATUS, &s), -1);
  EXPECT_EQ(errno, EAGAIN);
  EXPECT_EQ(::ioctl(fe, FE_READ_STATUS, &s), 0);
  ::close(fe);
}

// A box file read through a stream gives its first N bytes, then the read fails;
// writing it, and reading another file, are untouched.
TEST_F(FaultPlanTest, AReadRuleFailsAStreamPartWay) {
  std::string error;
  // The rule lets reads of f deliver 5 bytes before failing with ENOSPC; writing f is unaffected.
  ASSERT_TRUE(emu::box().faults().add("read:/var/tuxbox/plugins/f@5=ENOSPC", &error)) << error;
  for (const char* nome : {"/var/tuxbox/plugins/f", "/var/tuxbox/plugins/g"}) {
    FILE* w = std::fopen(nome, "w");
    ASSERT_NE(w, nullptr) << nome;
    EXPECT_EQ(std::fputs("0123456789\n", w), 1);
    EXPECT_EQ(std::fclose(w), 0);
  }
  // Reads in 4-byte chunks until fread returns 0, keeping errno only when the stream's error flag
  // is set; for f that is 4 bytes, then 1, then the failure, giving "01234".
  auto leggi = [](const char* nome, int* err) {
    FILE* f = std::fopen(nome, "r");
    std::string letto;
    if (!f) return letto;
    char buf[4];
    size_t n;
    errno = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) letto.append(buf, n);
    *err = std::ferror(f) ? errno : 0;
    std::fclose(f);
    return letto;
  };
  int err = 0;
  EXPECT_EQ(leggi("/var/tuxbox/plugins/f", &err), "01234");
  EXPECT_EQ(err, ENOSPC);
  EXPECT_EQ(leggi("/var/tuxbox/plugins/g", &err), "0123456789\n");
  EXPECT_EQ(err, 0);
  emu::box().faults().clear();
  EXPECT_EQ(leggi("/var/tuxbox/plugins/f", &err), "0123456789\n");
}

// Each of the four requests fails the same way on all three rounds, but only the first round may
// log.
TEST_F(FaultPlanTest, UnsupportedAndUnknownRequestsAreLoggedOnce) {
  std::vector<std::string> lines;
  emu::box().setLogSink([&](const std::string& l) { lines.push_back(l); });
  FrontendClient fc;
  uint32_t info[8] = {};
  for (int i = 0; i < 3; ++i) {
    errno = 0;
    EXPECT_EQ(::ioctl(fc.frontend(), FE_GET_INFO, info), -1);
    EXPECT_EQ(errno, EOPNOTSUPP);
    EXPECT_EQ(::ioctl(fc.frontend(), _IOR('o', 120, uint32_t), info), -1);
    EXPECT_EQ(errno, ENOTTY);
    // A frontend request on the SEC device is unknown there.
    EXPECT_EQ(::ioctl(fc.sec(), FE_READ_STATUS, info), -1);
    EXPECT_EQ(errno, ENOTTY);
    uint32_t st;
    EXPECT_EQ(::ioctl(fc.sec(), SEC_GET_STATUS, &st), -1);
    EXPECT_EQ(errno, EOPNOTSUPP);
  }
  // Detached while `lines` still exists, since the sink captures it by reference.
  emu::box().setLogSink(nullptr);
  // One line per device and request for the whole process (no other test here
  // sends these).
  int get_info = 0, unknown = 0, sec_status = 0;
  for (const auto& l : lines) {
    get_info += l.find("frontend0: FE_GET_INFO") != std::string::npos && l.find("EOPNOTSUPP") != std::string::npos;
    unknown += l.find("ENOTTY") != std::string::npos;
    sec_status += l.find("sec0: SEC_GET_STATUS") != std::string::npos;
  }
  EXPECT_EQ(get_info, 1);
  // Two ENOTTY lines: the unknown frontend request and FE_READ_STATUS sent to sec0.
  EXPECT_EQ(unknown, 2);
  EXPECT_EQ(sec_status, 1);
  EXPECT_EQ(lines.size(), 4u);
}

// A read-only descriptor may still read status but not tune.
TEST_F(FaultPlanTest, ReadOnlyOpenCannotTune) {
  int fe = ::open("/dev/dvb/card0/frontend0", O_RDONLY);
  ASSERT_GE(fe, 0);
  FrontendParameters p{};
  // The same intermediate frequency the gen2 tests compute as 11778000 - 10600000 kHz.
  p.Frequency = 1178000;
  p.Inversion = INVERSION_AUTO;
  p.u.qpsk.SymbolRate = 27500000;
  errno = 0;
  EXPECT_EQ(::ioctl(fe, FE_SET_FRONTEND, &p), -1);
  EXPECT_EQ(errno, EPERM);
  uint32_t s;
  EXPECT_EQ(::ioctl(fe, FE_READ_STATUS, &s), 0);
  errno = 0;
  // A null result pointer fails with EFAULT even though the request itself is allowed.
  EXPECT_EQ(::ioctl(fe, FE_READ_STATUS, nullptr), -1);
  EXPECT_EQ(errno, EFAULT);
  ::close(fe);
}

}  // namespace
