// The bridge over a fake v5 frontend: what reaches the device, in which order, and
// how its faults come back to the plug-in's v1 requests.
#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "emulator/bridge/bridge.h"
#include "emulator/bridge/host_tuning.h"
#include "emulator/bridge/v5_numbers.h"

namespace b = emu::bridge;
namespace v5 = emu::bridge::v5;

namespace {

// Records every call as a line; answers from its fields.
struct FakeFrontend : b::V5Device {
  // Shared with the fixture, whose sleep hook pushes "wait N" lines into the same record, so
  // device calls and waits appear interleaved.
  std::vector<std::string>* calls;
  std::map<uint32_t, b::Stat> stats;         // missing: the property read fails (EOPNOTSUPP)
  uint32_t status = 0;
  int legacy_error = 0;                      // the legacy reads' answer
  uint16_t legacy_snr = 111, legacy_strength = 222;
  uint32_t legacy_ber = 333;
  int master_error = 0;                      // FE_DISEQC_SEND_MASTER_CMD's answer
  int gone_after = -1;                       // calls before every call fails with ENODEV
  // The FE_GET_PROPERTY answer: 1101340 kHz, v5 inversion 2, 27498000 S/s and v5 code rate 3,
  // which reads back as FEC_3_4.
  std::vector<b::Property> props_back = {{v5::kFrequency, 1101340}, {v5::kInversion, 2},
                                         {v5::kSymbolRate, 27498000}, {v5::kInnerFec, 3}};

  explicit FakeFrontend(std::vector<std::string>* c) : calls(c) {}
  // Records first, then answers -ENODEV once the record is longer than gone_after; with gone_after
  // 1 the first call succeeds and the second fails, yet both are recorded.
  int call(const std::string& what) {
    calls->push_back(what);
    if (gone_after >= 0 && static_cast<int>(calls->size()) > gone_after) return -ENODEV;
    return 0;
  }
  // Writes each property as cmd=data in the order given, so the tests compare the whole tuning as
  // one string.
  int setProperties(const std::vector<b::Property>& props) override {
    std::string s = "set";
    for (const auto& p : props) s += " " + std::to_string(p.cmd) + "=" + std::to_string(p.data);
    return call(s);
  }
  int get_error = 0;                         // FE_GET_PROPERTY's answer
  // A call that finds the device gone returns before get_error is looked at.
  int getProperties(std::vector<b::Property>* props) override {
    if (int r = call("get")) return r;
    if (get_error) return get_error;
    *props = props_back;
    return 0;
  }
  // A stat missing from the map answers -EOPNOTSUPP, as a driver without that statistic would.
  int readStat(uint32_t cmd, b::Stat* out) override {
    if (int r = call("stat " + std::to_string(cmd))) return r;
    auto it = stats.find(cmd);
    if (it == stats.end()) return -EOPNOTSUPP;
    *out = it->second;
    return 0;
  }
  int readStatus(uint32_t* s) override {
    if (int r = call("status")) return r;
    *s = status;
    return 0;
  }
  int legacySnr(uint16_t* v) override { return legacy("snr", v, legacy_snr); }
  int legacyStrength(uint16_t* v) override { return legacy("strength", v, legacy_strength); }
  int legacyBer(uint32_t* v) override { return legacy("ber", v, legacy_ber); }
  int legacyUncorrected(uint32_t* v) override { return legacy("ucb", v, 0u); }
  // Used by the four legacy reads: record, then the gone check, then legacy_error, and only then
  // the value.
  template <class T>
  int legacy(const char* name, T* v, T value) {
    if (int r = call(std::string("legacy ") + name)) return r;
    if (legacy_error) return legacy_error;
    *v = value;
    return 0;
  }
  int setVoltage(int v) override { return call("voltage " + std::to_string(v)); }
  int setTone(int t) override { return call("tone " + std::to_string(t)); }
  // Writes the message as upper-case hex bytes separated by spaces, e.g. "E0 10 38 F7", and
  // returns master_error only after recording, so a failing command still shows in calls.
  int sendMasterCommand(const uint8_t* msg, int len) override {
    char buf[32];
    int n = 0;
    for (int i = 0; i < len; ++i) n += std::snprintf(buf + n, sizeof buf - n, i ? " %02X" : "%02X", msg[i]);
    if (int r = call(std::string("diseqc ") + buf)) return r;
    return master_error;
  }
};

struct BridgeFixture : ::testing::Test {
  std::vector<std::string> calls, log;
  // The bridge owns the device; this raw pointer lets the tests steer the fake after ownership
  // moves.
  FakeFrontend* fe = nullptr;
  // Fake clock in microseconds, read by the bridge through now_us and moved by hand in the tests.
  uint64_t now = 1000000;
  std::vector<int> slept;
  std::unique_ptr<b::Bridge> bridge;

  void SetUp() override {
    auto dev = std::make_unique<FakeFrontend>(&calls);
    fe = dev.get();
    b::BridgeHooks h;
    h.now_us = [this] { return now; };
    // Each wait goes into calls as well as slept, so the order tests can see where the bridge
    // paused.
    h.sleep_ms = [this](int ms) {
      slept.push_back(ms);
      calls.push_back("wait " + std::to_string(ms));
    };
    h.log = [this](const std::string& l) { log.push_back(l); };
    // Time-out per attempt: 300 ms above 20 MS/s and 2.5 s otherwise, so 27.5 MS/s gets 300000 us.
    h.attempt_timeout_us = [](uint32_t sr) { return sr > 20000000 ? 300000u : 2500000u; };
    bridge = std::make_unique<b::Bridge>(std::move(dev), 0, h);
  }
  int tune(uint32_t if_khz, uint32_t sr) {
    // Zero-initialised, so FEC_inner stays 0 unless a test sets it.
    FrontendParameters p{};
    p.Frequency = if_khz;
    p.Inversion = INVERSION_AUTO;
    p.u.qpsk.SymbolRate = sr;
    return bridge->frontendRequest(FE_SET_FRONTEND, &p);
  }
  // Counts the log lines that contain part, to check that a message was said exactly once.
  int loggedWith(const std::string& part) const {
    int n = 0;
    for (const auto& l : log) n += l.find(part) != std::string::npos;
    return n;
  }
};

}  // namespace

TEST(BridgeAdapter, Names) {
  struct Case { const char* arg; int n; };
  // A bare number or a /dev/dvb/adapterN path, with or without a trailing slash, gives N; empty,
  // negative, non-numeric, other device names and 1000 give -1.
  const Case cases[] = {{"0", 0}, {"3", 3}, {"/dev/dvb/adapter2", 2}, {"/dev/dvb/adapter12/", 12}, {"", -1},
                        {"x", -1}, {"-1", -1}, {"/dev/dvb/adapter", -1}, {"/dev/dvb/card0", -1}, {"1000", -1}};
  for (const Case& c : cases) EXPECT_EQ(b::adapterNumber(c.arg), c.n) << c.arg;
  EXPECT_EQ(b::frontendPath(2), "/dev/dvb/adapter2/frontend0");
}

TEST_F(BridgeFixture, PluginTuningReachesTheDeviceInTheDiseqcOrder) {
  emu::Satellite sat;
  sat.diseqc_port = 1;
  // 11701000 kHz, horizontal, port 1; the IF 1101000 in the set line is 11701000 less 10600000.
  ASSERT_EQ(b::tuneThrough(*bridge, sat, 11701000, emu::Polarisation::Horizontal, 27500000, 0), 0);
  // The tone goes off first (tone 1), then 18 V (voltage 1), the DiSEqC command between two 15 ms
  // waits, the tone back on (tone 0), and the properties in the order delivery system, frequency,
  // inversion, symbol rate, inner FEC, tune.
  std::vector<std::string> want = {"tone 1", "voltage 1", "wait 15", "diseqc E0 10 38 F7", "wait 15", "tone 0",
                                   "set 17=5 3=1101000 6=2 8=27500000 9=9 1=0"};
  EXPECT_EQ(calls, want);
}

TEST_F(BridgeFixture, IfOutsideTheTunerWindowIsRefusedUnsent) {
  // The window is 950000 to 2150000 kHz inclusive; one kHz outside either end is refused before
  // any device call.
  EXPECT_EQ(tune(949999, 27500000), -EINVAL);
  EXPECT_EQ(tune(2150001, 27500000), -EINVAL);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(tune(950000, 27500000), 0);
}

TEST_F(BridgeFixture, StatusIsZeroWhileTheAttemptRuns) {
  ASSERT_EQ(tune(1950000, 27500000), 0);
  uint32_t s = 99;
  // Signal and carrier without lock, so only the time-out can end this attempt.
  fe->status = v5::kHasSignal | v5::kHasCarrier;   // searching
  // 299999 us since the tuning is one short of the 300000 us time-out for 27.5 MS/s.
  now += 299999;
  ASSERT_EQ(bridge->frontendRequest(FE_READ_STATUS, &s), 0);
  // The 99 is overwritten with 0, so the plug-in sees no bits while the attempt runs.
  EXPECT_EQ(s, 0u);
  now += 1;                                         // the box's time-out for 27.5 MS/s
  ASSERT_EQ(bridge->frontendRequest(FE_READ_STATUS, &s), 0);
  // Past the time-out the device's bits come through, with power and tuner lock added.
  EXPECT_EQ(s, uint32_t(FE_HAS_POWER | FE_TUNER_HAS_LOCK | FE_HAS_SIGNAL | FE_HAS_CARRIER));
  ASSERT_EQ(tune(1950000, 2000000), 0);             // a new attempt, 2.5 s at 2 MS/s
  // 0x1F includes the lock bit, so the attempt ends at once despite its 2.5 s time-out.
  fe->status = 0x1F;                                // locked at once
  ASSERT_EQ(bridge->frontendRequest(FE_READ_STATUS, &s), 0);
  EXPECT_TRUE(s & FE_HAS_LOCK);
}

TEST_F(BridgeFixture, ReadingsFallBackFromStatisticsToLegacyToZero) {
  uint16_t snr = 0, strength = 0;
  uint32_t ber = 0;
  // Statistics: dB CNR, relative strength, counters.
  fe->stats[v5::kStatCnr] = {v5::kScaleDecibel, 10000, 0};
  fe->stats[v5::kStatSignalStrength] = {v5::kScaleRelative, 0, 45000};
  fe->stats[v5::kStatPostErrorBitCount] = {v5::kScaleCounter, 0, 4};
  fe->stats[v5::kStatPostTotalBitCount] = {v5::kScaleCounter, 0, 2097152};
  EXPECT_EQ(bridge->frontendRequest(FE_READ_SNR, &snr), 0);
  EXPECT_EQ(snr, 3 * (0x5EFF - 5190));
  EXPECT_EQ(bridge->frontendRequest(FE_READ_SIGNAL_STRENGTH, &strength), 0);
  EXPECT_EQ(strength, 45000);
  EXPECT_EQ(bridge->frontendRequest(FE_READ_BER, &ber), 0);
  EXPECT_EQ(ber, 4u);
  // Not available: the legacy reads.
  fe->stats[v5::kStatCnr] = {v5::kScaleNotAvailable, 0, 0};
  fe->stats.erase(v5::kStatSignalStrength);
  fe->stats[v5::kStatPostErrorBitCount] = {v5::kScaleNotAvailable, 0, 0};
  EXPECT_EQ(bridge->frontendRequest(FE_READ_SNR, &snr), 0);
  EXPECT_EQ(snr, 111);
  EXPECT_EQ(bridge->frontendRequest(FE_READ_SIGNAL_STRENGTH, &strength), 0);
  EXPECT_EQ(strength, 222);
  EXPECT_EQ(bridge->frontendRequest(FE_READ_BER, &ber), 0);
  EXPECT_EQ(ber, 333u);
  // Neither: 0, and the scan goes on.
  fe->legacy_error = -EOPNOTSUPP;
  EXPECT_EQ(bridge->frontendRequest(FE_READ_SNR, &snr), 0);
  EXPECT_EQ(snr, 0);
  EXPECT_EQ(bridge->frontendRequest(FE_READ_SIGNAL_STRENGTH, &strength), 0);
  EXPECT_EQ(strength, 0);
  EXPECT_EQ(bridge->frontendRequest(FE_READ_BER, &ber), 0);
  EXPECT_EQ(ber, 0u);
  // Each source is said once, however often it is used.
  EXPECT_EQ(bridge->frontendRequest(FE_READ_SNR, &snr), 0);
  EXPECT_EQ(loggedWith("SNR: no statistics and no FE_READ_SNR"), 1);
  EXPECT_EQ(loggedWith("SNR from DTV_STAT_CNR in dB"), 1);
  EXPECT_EQ(loggedWith("SNR from the legacy FE_READ_SNR"), 1);
}

TEST_F(BridgeFixture, FailingDiseqcIsReportedAndTheToneStillSet) {
  // The master command fails with -EIO, but the sequence goes on to the final tone.
  fe->master_error = -EIO;
  secCommand c{};
  c.type = SEC_CMDTYPE_DISEQC;
  c.u.diseqc = {0, 0x10, 0x38, 1, {0xF0, 0, 0}};
  // 13 V, no burst, tone on, one committed switch command.
  secCmdSequence seq{SEC_VOLTAGE_13, SEC_MINI_NONE, SEC_TONE_ON, 1, &c};
  EXPECT_EQ(bridge->secRequest(SEC_SEND_SEQUENCE, &seq), -EIO);
  ASSERT_FALSE(calls.empty());
  // tone 0 is the tone on in the recorded numbering, so the last step still ran.
  EXPECT_EQ(calls.back(), "tone 0");
  // An I/O error does not mark the adapter gone, unlike ENODEV.
  EXPECT_FALSE(bridge->gone());
  // The next tuning works as before.
  fe->master_error = 0;
  EXPECT_EQ(bridge->secRequest(SEC_SEND_SEQUENCE, &seq), 0);
}

TEST_F(BridgeFixture, UncommittedCommandsNeverReachTheDevice) {
  secCommand c[2] = {};
  c[0].type = SEC_CMDTYPE_DISEQC;
  c[0].u.diseqc = {0, 0x10, 0x39, 1, {0xF3, 0, 0}};   // uncommitted
  c[1].type = SEC_CMDTYPE_DISEQC;
  c[1].u.diseqc = {0, 0x31, 0x6B, 1, {0x05, 0, 0}};   // a positioner's goto
  // Burst A is skipped and logged as well.
  secCmdSequence seq{SEC_VOLTAGE_18, SEC_MINI_A, SEC_TONE_OFF, 2, c};
  EXPECT_EQ(bridge->secRequest(SEC_SEND_SEQUENCE, &seq), 0);
  // Sent twice, yet each skipped command and the burst are logged only once.
  EXPECT_EQ(bridge->secRequest(SEC_SEND_SEQUENCE, &seq), 0);
  for (const auto& call : calls) EXPECT_EQ(call.find("diseqc"), std::string::npos) << call;
  EXPECT_EQ(loggedWith("E0 10 39 F3"), 1);
  EXPECT_EQ(loggedWith("E0 31 6B 05"), 1);
  EXPECT_EQ(loggedWith("tone burst A"), 1);
}

TEST_F(BridgeFixture, AdapterGoneMidScanFailsEveryLaterRequestUntouched) {
  ASSERT_EQ(tune(1950000, 27500000), 0);
  // From here on every device call is recorded and then answers -ENODEV.
  fe->gone_after = static_cast<int>(calls.size());   // the USB tuner is pulled now
  uint32_t s = 0;
  // The first -ENODEV marks the bridge gone.
  EXPECT_EQ(bridge->frontendRequest(FE_READ_STATUS, &s), -ENODEV);
  EXPECT_TRUE(bridge->gone());
  // This count includes the failed status call; no later request may add to it.
  size_t reached = calls.size();
  uint16_t snr = 0;
  EXPECT_EQ(bridge->frontendRequest(FE_READ_SNR, &snr), -ENODEV);
  EXPECT_EQ(tune(1950000, 27500000), -ENODEV);
  // SEC_SET_TONE takes its value in the pointer argument itself.
  EXPECT_EQ(bridge->secRequest(SEC_SET_TONE, reinterpret_cast<void*>(intptr_t(SEC_TONE_ON))), -ENODEV);
  EXPECT_EQ(calls.size(), reached);                  // nothing more reached the device
  EXPECT_EQ(bridge->snr(), 0);                       // the host's readings: 0
  EXPECT_EQ(loggedWith("gone"), 1);
}

TEST_F(BridgeFixture, GoneDuringTheSecSequenceStopsIt) {
  // The tone off is call 1 and succeeds; the voltage is call 2 and fails.
  fe->gone_after = 1;   // the first step works, the voltage finds the adapter gone
  secCommand c{};
  c.type = SEC_CMDTYPE_DISEQC;
  c.u.diseqc = {0, 0x10, 0x38, 1, {0xF0, 0, 0}};
  secCmdSequence seq{SEC_VOLTAGE_13, SEC_MINI_NONE, SEC_TONE_ON, 1, &c};
  EXPECT_EQ(bridge->secRequest(SEC_SEND_SEQUENCE, &seq), -ENODEV);
  // The sequence stopped at the voltage: no wait, no DiSEqC and no final tone.
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_TRUE(slept.empty());
}

TEST_F(BridgeFixture, FrontendReadBackAndSingleSecSettings) {
  FrontendParameters p{};
  // The values come from props_back: 1101340 kHz, 27498000 S/s and code rate 3 as FEC_3_4.
  ASSERT_EQ(bridge->frontendRequest(FE_GET_FRONTEND, &p), 0);
  EXPECT_EQ(p.Frequency, 1101340u);
  EXPECT_EQ(p.u.qpsk.SymbolRate, 27498000u);
  EXPECT_EQ(p.u.qpsk.FEC_inner, FEC_3_4);
  calls.clear();
  // 18.5 V goes to the device as 18 V (voltage 1).
  EXPECT_EQ(bridge->secRequest(SEC_SET_VOLTAGE, reinterpret_cast<void*>(intptr_t(SEC_VOLTAGE_18_5))), 0);
  // LT is refused with -EOPNOTSUPP and a tone of 7 with -EINVAL, neither reaching the device, so
  // only one call is recorded.
  EXPECT_EQ(bridge->secRequest(SEC_SET_VOLTAGE, reinterpret_cast<void*>(intptr_t(SEC_VOLTAGE_LT))), -EOPNOTSUPP);
  EXPECT_EQ(bridge->secRequest(SEC_SET_TONE, reinterpret_cast<void*>(intptr_t(7))), -EINVAL);
  EXPECT_EQ(calls, std::vector<std::string>{"voltage 1"});
  EXPECT_EQ(bridge->frontendRequest(FE_READ_SNR, nullptr), -EFAULT);
}

TEST_F(BridgeFixture, WithoutPropertiesToReadTheTuningAsSetComesBack) {
  // Once the property read fails, the bridge hands back what the last tune set.
  fe->get_error = -EOPNOTSUPP;
  ASSERT_EQ(tune(1234000, 6111000), 0);
  FrontendParameters p{};
  ASSERT_EQ(bridge->frontendRequest(FE_GET_FRONTEND, &p), 0);
  EXPECT_EQ(p.Frequency, 1234000u);
  EXPECT_EQ(p.u.qpsk.SymbolRate, 6111000u);
  EXPECT_EQ(p.u.qpsk.FEC_inner, FEC_NONE);   // as the plug-in set it
  EXPECT_EQ(loggedWith("gives no tuning back"), 1);
}

TEST_F(BridgeFixture, HostTuningGoesOnWhenDiseqcFails) {
  fe->master_error = -EIO;
  emu::Satellite sat;
  // With a default satellite the DiSEqC command fails with -EIO, yet tuneThrough returns 0 and
  // still sets the frontend; 1250000 is 11000000 less 9750000.
  EXPECT_EQ(b::tuneThrough(*bridge, sat, 11000000, emu::Polarisation::Vertical, 22000000, 0), 0);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), "set 17=5 3=1250000 6=2 8=22000000 9=9 1=0");
  // ENODEV, unlike EIO, does end tuneThrough with an error.
  fe->gone_after = static_cast<int>(calls.size());
  EXPECT_EQ(b::tuneThrough(*bridge, sat, 11000000, emu::Polarisation::Vertical, 22000000, 0), -ENODEV);
}
