// The v5 face's adapter in this process (no preload): node paths, openers, the
// request rules of a real frontend and demux, tables of the locked transponder,
// filters, stale sections, an empty switch port and a fork. The same code runs
// preloaded into the Debian programs (face_peers.cpp).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/dvb/dmx.h>
#include <linux/dvb/frontend.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>

#include "emulator/v5/adapter.h"
#include "emulator/v5/fault_rules.h"

using v5::Node;

namespace {

// Builds the shared adapter once, on first use, from the built-in scenario with its device tree
// under gtest's temporary directory. Both environment variables are set before v5::adapter() is
// first called. A null adapter throws, so every helper below fails loudly instead of dereferencing
// null. All tests share this one adapter, so its openers, faults and tuning carry from one test to
// the next.
v5::Adapter& adapter() {
  static v5::Adapter* a = [] {
    setenv("SCRUTAFASCI_V5_SCENARIO", SCRUTA_SOURCE_DIR "/scenarios/builtin.toml", 1);
    static std::string tree = ::testing::TempDir() + "v5-face-devtree";
    setenv("SCRUTAFASCI_V5_DEVTREE", tree.c_str(), 1);
    return v5::adapter();
  }();
  if (!a) throw std::runtime_error("the adapter did not load");
  return *a;
}

// Each helper holds the adapter's mutex for exactly one v5 call. Results follow the kernel
// convention the tests check: a descriptor or 0 on success, or a negative errno such as -EBUSY on
// failure.
int openNode(Node n, int flags) {
  std::lock_guard<std::mutex> l(adapter().mutex);
  return v5::openNode(adapter(), n, flags);
}

int closeNode(int fd) {
  std::lock_guard<std::mutex> l(adapter().mutex);
  return v5::closeNode(adapter(), fd);
}

int req(int fd, unsigned long code, void* arg) {
  std::lock_guard<std::mutex> l(adapter().mutex);
  return v5::request(adapter(), fd, code, arg);
}

// Some requests take a plain value rather than a pointer, such as FE_SET_TONE, FE_SET_VOLTAGE and
// DMX_SET_BUFFER_SIZE. For these the value travels in the pointer slot, as ioctl passes it.
int req(int fd, unsigned long code, long value) { return req(fd, code, reinterpret_cast<void*>(value)); }

// CRC-32/MPEG-2 over a whole section is 0 when its CRC is right.
uint32_t crcOver(const uint8_t* p, size_t n) {
  // Works MSB first with polynomial 0x04C11DB7, an all-ones start and no final inversion. Each
  // byte is XORed into the top eight bits and then shifted out one bit at a time.
  uint32_t crc = 0xFFFFFFFF;
  for (size_t i = 0; i < n; ++i) {
    crc ^= uint32_t(p[i]) << 24;
    for (int b = 0; b < 8; ++b) crc = (crc & 0x80000000) ? (crc << 1) ^ 0x04C11DB7 : crc << 1;
  }
  return crc;
}

// Packs the pairs into one property array in list order and sends them in a single
// FE_SET_PROPERTY, so DTV_CLEAR runs first and DTV_TUNE last. Callers keep the list within the 16
// slots.
int setProps(int fd, std::initializer_list<std::pair<uint32_t, uint32_t>> list) {
  dtv_property props[16] = {};
  int n = 0;
  for (auto& [cmd, value] : list) {
    props[n].cmd = cmd;
    props[n++].u.data = value;
  }
  dtv_properties p{uint32_t(n), props};
  return req(fd, FE_SET_PROPERTY, &p);
}

// Tunes to 11836.5 MHz H (Das Erste's transponder on Astra, port A) as libdvbv5 does.
int tuneDasErste(int fe, uint32_t system = SYS_DVBS2) {
  // DTV_FREQUENCY is the intermediate frequency in kHz: 11836500 − 10600000 = 1236500, inside the
  // 950000–2150000 range that FE_GET_INFO reports. The 18 V and the tone select the horizontal
  // high band.
  return setProps(fe, {{DTV_CLEAR, 0}, {DTV_DELIVERY_SYSTEM, system}, {DTV_VOLTAGE, SEC_VOLTAGE_18},
                       {DTV_TONE, SEC_TONE_ON}, {DTV_FREQUENCY, 11836500 - 10600000},
                       {DTV_SYMBOL_RATE, 27500000}, {DTV_INNER_FEC, FEC_AUTO}, {DTV_TUNE, 0}});
}

// Reads the status until it has LOCK or the deadline (seconds) passes.
bool waitForLock(int fe, double seconds) {
  // Polls every 20 ms. A failed read counts as no lock, so a frontend that keeps failing returns
  // false only after the whole deadline.
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    fe_status_t s{};
    if (req(fe, FE_READ_STATUS, &s) == 0 && (s & FE_HAS_LOCK)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// One section from a demux descriptor, waiting up to two seconds; empty if none.
std::vector<uint8_t> readSection(int fd) {
  // A timeout, an error or a zero-byte read all give an empty vector, so callers must test for
  // emptiness before indexing.
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, 2000) != 1) return {};
  std::vector<uint8_t> buf(4096);
  ssize_t n = read(fd, buf.data(), buf.size());
  buf.resize(n > 0 ? size_t(n) : 0);
  return buf;
}

// Matches on the table id alone: mask 0xFF on byte 0 and every other mask byte zero. It starts at
// once and asks for CRC checking.
int sectionFilter(int dmx, uint16_t pid, uint8_t table_id) {
  dmx_sct_filter_params f{};
  f.pid = pid;
  f.filter.filter[0] = table_id;
  f.filter.mask[0] = 0xFF;
  f.flags = DMX_IMMEDIATE_START | DMX_CHECK_CRC;
  return req(dmx, DMX_SET_FILTER, &f);
}

// nodeAt returns the node type and reports, through under, whether the path lies below /dev/dvb.
// Only adapter0's frontend0, demux0 and dvr0 name a node, once doubled slashes, '.' and '..' are
// resolved.
TEST(V5Paths, NodesOfAdapterZeroOnly) {
  struct Case { const char* path; Node node; bool under; };
  const Case cases[] = {
      {"/dev/dvb/adapter0/frontend0", Node::Frontend, true}, {"/dev/dvb//adapter0/./demux0", Node::Demux, true},
      {"/dev/dvb/adapter0/dvr0", Node::Dvr, true},           {"/dev/dvb/adapter1/frontend0", Node::None, true},
      {"/dev/dvb/adapter0/frontend1", Node::None, true},     {"/dev/dvb", Node::None, true},
      {"/dev/dvbx/adapter0/frontend0", Node::None, false},   {"/tmp/dvb/adapter0/frontend0", Node::None, false},
      {"/dev/dvb/card0/frontend0/../../adapter0/dvr0", Node::Dvr, true},
  };
  for (const Case& c : cases) {
    // Starts at the opposite of the expected answer, so the check proves nodeAt writes under in
    // every case.
    bool under = !c.under;
    EXPECT_EQ(v5::nodeAt(c.path, &under), c.node) << c.path;
    EXPECT_EQ(under, c.under) << c.path;
  }
}

// Only one read-write frontend opener is allowed at a time, though a read-only opener may sit
// beside it. The dvr takes a single reader. Closing the read-write descriptor frees its place.
TEST(V5Openers, OneReadWriteFrontendAndOneDvrReader) {
  int rw = openNode(Node::Frontend, O_RDWR | O_NONBLOCK);
  ASSERT_GE(rw, 0);
  EXPECT_EQ(openNode(Node::Frontend, O_RDWR), -EBUSY);
  int ro = openNode(Node::Frontend, O_RDONLY);
  EXPECT_GE(ro, 0);
  EXPECT_EQ(closeNode(rw), 0);
  int rw2 = openNode(Node::Frontend, O_RDWR);
  EXPECT_GE(rw2, 0) << "the read-write place is free again after close";
  int dvr = openNode(Node::Dvr, O_RDONLY);
  ASSERT_GE(dvr, 0);
  EXPECT_EQ(openNode(Node::Dvr, O_RDONLY), -EBUSY);
  for (int fd : {ro, rw2, dvr}) closeNode(fd);
}

TEST(V5Requests, RulesOfARealFrontend) {
  int ro = openNode(Node::Frontend, O_RDONLY);
  ASSERT_GE(ro, 0);
  dvb_frontend_info info{};
  EXPECT_EQ(req(ro, FE_GET_INFO, &info), 0);
  EXPECT_EQ(info.frequency_min, 950000u);
  EXPECT_EQ(info.frequency_max, 2150000u);
  EXPECT_EQ(info.symbol_rate_max, 45000000u);
  // On a read-only descriptor, requests that change the frontend or take its events get -EPERM,
  // while FE_GET_INFO still answers.
  EXPECT_EQ(req(ro, FE_SET_TONE, long(SEC_TONE_ON)), -EPERM) << "a write request on a read-only frontend";
  EXPECT_EQ(req(ro, FE_SET_VOLTAGE, long(SEC_VOLTAGE_18)), -EPERM);
  dvb_frontend_event ev{};
  EXPECT_EQ(req(ro, FE_GET_EVENT, &ev), -EPERM);
  // -ENOTTY covers both an unknown code and a known code sent to the wrong node type.
  EXPECT_EQ(req(ro, _IOR('o', 99, int), nullptr), -ENOTTY) << "an unknown request";
  EXPECT_EQ(req(ro, DMX_STOP, 0L), -ENOTTY) << "a demux request on the frontend";

  int rw = openNode(Node::Frontend, O_RDWR | O_NONBLOCK);
  ASSERT_GE(rw, 0);
  // On the nonblocking read-write descriptor, an empty event queue returns at once instead of
  // waiting.
  EXPECT_EQ(req(rw, FE_GET_EVENT, &ev), -EWOULDBLOCK) << "no event yet";
  EXPECT_EQ(req(rw, FE_SET_VOLTAGE, 7L), -EINVAL);
  dtv_property p[2] = {};
  p[0].cmd = DTV_API_VERSION;
  p[1].cmd = DTV_ENUM_DELSYS;
  dtv_properties ps{2, p};
  ASSERT_EQ(req(rw, FE_GET_PROPERTY, &ps), 0);
  // The API version packs major and minor as (5 << 8) | 11. DTV_ENUM_DELSYS lists only the two
  // satellite systems, in no fixed order, so they are compared as a set.
  EXPECT_EQ(p[0].u.data, (5u << 8) | 11);
  ASSERT_EQ(p[1].u.buffer.len, 2u);
  EXPECT_EQ(std::set<int>(p[1].u.buffer.data, p[1].u.buffer.data + 2), (std::set<int>{SYS_DVBS, SYS_DVBS2}));
  EXPECT_EQ(setProps(rw, {{DTV_DELIVERY_SYSTEM, SYS_DVBT}}), -EINVAL) << "not a satellite system";
  EXPECT_EQ(setProps(rw, {{DTV_CLEAR, 0}, {DTV_DELIVERY_SYSTEM, SYS_DVBS}, {DTV_FREQUENCY, 600000}, {DTV_TUNE, 0}}),
            -EINVAL) << "an IF below 950 MHz";
  closeNode(rw);
  // After close the number is unknown to the adapter, so even a read-only request gets -EBADF.
  EXPECT_EQ(req(rw, FE_GET_INFO, &info), -EBADF) << "a closed descriptor";
  closeNode(ro);
}

TEST(V5Requests, FaultRulesReachTheV5Requests) {
  int rw = openNode(Node::Frontend, O_RDWR);
  ASSERT_GE(rw, 0);
  std::string why;
  // The three calls below show what @2x1 means here: the second FE_READ_STATUS fails once, while
  // the first and third pass. The next rule names a request the adapter does not know, so it is
  // refused, with the reason in why.
  ASSERT_TRUE(v5::addFaultRule(*adapter().faults, "request:FE_READ_STATUS@2x1=EIO", &why)) << why;
  EXPECT_FALSE(v5::addFaultRule(*adapter().faults, "request:FE_NO_SUCH@1", &why));
  fe_status_t s{};
  EXPECT_EQ(req(rw, FE_READ_STATUS, &s), 0);
  EXPECT_EQ(req(rw, FE_READ_STATUS, &s), -EIO);
  EXPECT_EQ(req(rw, FE_READ_STATUS, &s), 0);
  ASSERT_TRUE(v5::addFaultRule(*adapter().faults, "open:/dev/dvb/adapter0/demux0=EACCES", &why)) << why;
  EXPECT_EQ(openNode(Node::Demux, O_RDWR), -EACCES);
  // Faults live on the shared adapter, so clearing them keeps them out of later tests.
  adapter().faults->clear();
  closeNode(rw);
}

// Filter byte 0 is compared with section byte 0, and filter byte i ≥ 1 with section byte i + 2,
// which skips the two length bytes. Only bits under the mask count. Where mode is 0xFF, the byte
// must differ from the value instead of equalling it.
TEST(V5Filters, KernelFilterAndMaskOnBytesZeroAndThreeToSeventeen) {
  // A section: table 0x42, length, then bytes 3.. = tsid 0x0441, version byte 0xC1.
  const uint8_t sdt[] = {0x42, 0xF0, 0x20, 0x04, 0x41, 0xC1, 0x00, 0x00, 0x00, 0x01};
  struct Case {
    const char* what;
    int index;          // filter index
    uint8_t value, mask, mode;
    bool matches;
  };
  // For example, 0x42 under mask 0xF0 gives 0x40, so the third case matches. With mask 0 on index
  // 5, any byte matches.
  const Case cases[] = {
      {"table id equal", 0, 0x42, 0xFF, 0, true},
      {"table id other", 0, 0x46, 0xFF, 0, false},
      {"table id under a mask", 0, 0x40, 0xF0, 0, true},
      {"filter byte 1 is section byte 3", 1, 0x04, 0xFF, 0, true},
      {"filter byte 2 is section byte 4", 2, 0x41, 0xFF, 0, true},
      {"byte 4 other", 2, 0x42, 0xFF, 0, false},
      {"mode: must differ, and does", 3, 0xC3, 0xFF, 0xFF, true},
      {"mode: must differ, but equals", 3, 0xC1, 0xFF, 0xFF, false},
      {"no mask matches all", 5, 0x77, 0x00, 0, true},
  };
  for (const Case& c : cases) {
    v5::SectionFilter f;
    f.value[c.index] = c.value;
    f.mask[c.index] = c.mask;
    f.mode[c.index] = c.mode;
    EXPECT_EQ(f.matches(sdt, sizeof sdt), c.matches) << c.what;
  }
}

TEST(V5Tables, TheLockedTransponderCarriesItsTables) {
  int fe = openNode(Node::Frontend, O_RDWR | O_NONBLOCK);
  ASSERT_GE(fe, 0);
  ASSERT_EQ(tuneDasErste(fe), 0);
  ASSERT_TRUE(waitForLock(fe, 10)) << "a DVB-S carrier tuned as DVB-S2 locks";
  dvb_frontend_event ev{};
  // Drains the queue until the nonblocking FE_GET_EVENT fails, counting the events the tuning
  // queued.
  int events = 0;
  while (req(fe, FE_GET_EVENT, &ev) == 0) ++events;
  EXPECT_GE(events, 1) << "the lock was an event";

  int dmx = openNode(Node::Demux, O_RDWR | O_NONBLOCK);
  ASSERT_GE(dmx, 0);
  ASSERT_EQ(sectionFilter(dmx, 0, 0x00), 0);
  std::vector<uint8_t> pat = readSection(dmx);
  ASSERT_GE(pat.size(), 12u);
  EXPECT_EQ(pat[0], 0x00);
  EXPECT_EQ(crcOver(pat.data(), pat.size()), 0u) << "one whole section per read, CRC included";
  // Section length is the low 12 bits of bytes 1 and 2, plus the three header bytes. For example,
  // 0xF0 0x20 gives 32 + 3 = 35 bytes, so one read holds exactly one section.
  EXPECT_EQ(size_t(((pat[1] & 0x0F) << 8 | pat[2]) + 3), pat.size());

  // A new filter flushes what the old one left unread.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // The 100 ms pause lets PATs queue unread under the old filter. Getting an SDT first here proves
  // the new filter flushed them.
  ASSERT_EQ(sectionFilter(dmx, 0x11, 0x42), 0);
  std::vector<uint8_t> sdt = readSection(dmx);
  ASSERT_FALSE(sdt.empty());
  EXPECT_EQ(sdt[0], 0x42) << "no stale PAT after the new filter";
  // Looks up the carrier on the first satellite by frequency in kHz and polarisation, with a
  // tolerance of 2000. Bytes 3 and 4 of the SDT carry its transport stream id.
  const emu::Carrier& das_erste = *adapter().scenario->satellites[0].find(11836500, emu::Polarisation::Horizontal, 2000);
  EXPECT_EQ((sdt[3] << 8) | sdt[4], das_erste.transport_stream_id);

  // Stopped: nothing more arrives.
  ASSERT_EQ(req(dmx, DMX_STOP, 0L), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  pollfd p{dmx, POLLIN, 0};
  // A zero timeout makes poll answer at once. A result of 0 means nothing became readable in the
  // 100 ms after DMX_STOP.
  EXPECT_EQ(poll(&p, 1, 0), 0);
  closeNode(dmx);
  closeNode(fe);
}

// A 4096-byte buffer fed 600 ms of SDT overflows. Every read must still return a single section
// that starts with 0x42 and has a correct CRC, so overflow drops whole sections and never cuts
// one.
TEST(V5Tables, AFullBufferDropsWholeSections) {
  int fe = openNode(Node::Frontend, O_RDWR);
  ASSERT_GE(fe, 0);
  ASSERT_EQ(tuneDasErste(fe), 0);
  ASSERT_TRUE(waitForLock(fe, 10));
  int dmx = openNode(Node::Demux, O_RDWR | O_NONBLOCK);
  ASSERT_GE(dmx, 0);
  ASSERT_EQ(req(dmx, DMX_SET_BUFFER_SIZE, 4096L), 0);
  ASSERT_EQ(sectionFilter(dmx, 0x11, 0x42), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(600));   // more than the buffer holds
  int sections = 0;
  std::vector<uint8_t> buf(4096);
  ssize_t n;
  // Reads until the nonblocking descriptor has nothing left, checking each section on its own.
  while ((n = read(dmx, buf.data(), buf.size())) > 0) {
    ++sections;
    EXPECT_EQ(buf[0], 0x42);
    EXPECT_EQ(crcOver(buf.data(), size_t(n)), 0u);
  }
  EXPECT_GT(sections, 0);
  closeNode(dmx);
  closeNode(fe);
}

// A DiSEqC command to port C, where the scenario has no LNB, leaves the tuner without lock.
// Switching back to port A with the same tuning locks.
TEST(V5Diseqc, AnEmptyPortLocksNothing) {
  int fe = openNode(Node::Frontend, O_RDWR);
  ASSERT_GE(fe, 0);
  dvb_diseqc_master_cmd port_c{{0xE0, 0x10, 0x38, 0xF8}, 4};
  ASSERT_EQ(req(fe, FE_SET_VOLTAGE, long(SEC_VOLTAGE_18)), 0);
  ASSERT_EQ(req(fe, FE_DISEQC_SEND_MASTER_CMD, &port_c), 0);
  ASSERT_EQ(tuneDasErste(fe), 0);
  EXPECT_FALSE(waitForLock(fe, 1.5));
  fe_status_t s{};
  req(fe, FE_READ_STATUS, &s);
  // Beyond the missing lock, the signal bit stays clear: nothing reaches the tuner at all.
  EXPECT_EQ(s & FE_HAS_SIGNAL, 0) << "no LNB on port C";
  dvb_diseqc_master_cmd port_a{{0xE0, 0x10, 0x38, 0xF0}, 4};
  ASSERT_EQ(req(fe, FE_DISEQC_SEND_MASTER_CMD, &port_a), 0);
  ASSERT_EQ(tuneDasErste(fe), 0);
  EXPECT_TRUE(waitForLock(fe, 10));
  // A msg_len of 7 is more than the six message bytes of dvb_diseqc_master_cmd, so the command is
  // refused.
  dvb_diseqc_master_cmd too_long{{0xE0, 0x10, 0x38, 0xF0}, 7};
  EXPECT_EQ(req(fe, FE_DISEQC_SEND_MASTER_CMD, &too_long), -EINVAL);
  closeNode(fe);
}

#if !defined(__SANITIZE_THREAD__)
// Left out under ThreadSanitizer. The child inherits the open frontend and demux descriptors and
// must still see the lock and read a PAT. Its exit code names the step that failed: 3 for status,
// 4 for the filter, 5 for no PAT.
TEST(V5Fork, TheChildKeepsTheAdapter) {
  int fe = openNode(Node::Frontend, O_RDWR);
  ASSERT_GE(fe, 0);
  ASSERT_EQ(tuneDasErste(fe), 0);
  ASSERT_TRUE(waitForLock(fe, 10));
  int dmx = openNode(Node::Demux, O_RDWR | O_NONBLOCK);
  ASSERT_GE(dmx, 0);
  pid_t child = fork();
  if (child == 0) {
    // The parent's table thread is not here: the child's first request starts its own.
    fe_status_t s{};
    // The child ends with _exit, which skips atexit handlers and static destructors, so gtest
    // reports results only from the parent.
    if (req(fe, FE_READ_STATUS, &s) != 0 || !(s & FE_HAS_LOCK)) _exit(3);
    // Table id 0 on PID 0 asks for the PAT.
    if (sectionFilter(dmx, 0, 0) != 0) _exit(4);
    std::vector<uint8_t> pat = readSection(dmx);
    _exit(!pat.empty() && pat[0] == 0 ? 0 : 5);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  fe_status_t s{};
  // The parent's adapter must still answer after the child has used its copy and exited.
  EXPECT_EQ(req(fe, FE_READ_STATUS, &s), 0) << "the parent goes on";
  closeNode(dmx);
  closeNode(fe);
}
#endif

}  // namespace
