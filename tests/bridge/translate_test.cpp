// The v1 -> v5 translation: tuning properties, SEC steps, status bits, reading scales.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "emulator/bridge/translate.h"
#include "emulator/bridge/v5_numbers.h"

namespace b = emu::bridge;
namespace v5 = emu::bridge::v5;

namespace {

FrontendParameters params(uint32_t if_khz, uint32_t sr, int fec) {
  FrontendParameters p;
  // Filling every byte with 0x5A before the fields are set lets a test see which bytes a
  // translation overwrote.
  std::memset(&p, 0x5A, sizeof p);   // the rest of the union keeps what it held
  p.Frequency = if_khz;
  p.Inversion = INVERSION_AUTO;
  p.u.qpsk.SymbolRate = sr;
  p.u.qpsk.FEC_inner = static_cast<CodeRate>(fec);
  return p;
}

// Takes plain ints so the refusal cases can pass values outside the enums.
secCmdSequence sequence(int voltage, int tone, secCommand* cmds, int n, int mini = SEC_MINI_NONE) {
  secCmdSequence s{};
  s.voltage = static_cast<secVoltage>(voltage);
  s.miniCommand = static_cast<secMiniCmd>(mini);
  s.continuousTone = static_cast<secToneMode>(tone);
  s.numCommands = n;
  s.commands = cmds;
  return s;
}

secCommand diseqc(uint8_t addr, uint8_t cmd, uint8_t param, uint8_t nparams = 1) {
  secCommand c{};
  c.type = SEC_CMDTYPE_DISEQC;
  // The expected master steps below still begin with 0xE0, so the translation supplies the framing
  // byte itself.
  c.u.diseqc.framing = 0x00;   // the plug-in leaves it unset
  c.u.diseqc.addr = addr;
  c.u.diseqc.cmd = cmd;
  c.u.diseqc.numParams = nparams;
  c.u.diseqc.params[0] = param;
  return c;
}

// Expected plan steps; the value field holds the v5 voltage, the v5 tone or the milliseconds.
b::SecStep voltage(int v) { return {b::SecStep::Voltage, v, {}, 0}; }
b::SecStep tone(int t) { return {b::SecStep::Tone, t, {}, 0}; }
b::SecStep wait(int ms) { return {b::SecStep::Wait, ms, {}, 0}; }
// A master command holds six bytes with four used: 0xE0, address, command, one parameter.
b::SecStep master(uint8_t addr, uint8_t cmd, uint8_t param) {
  return {b::SecStep::MasterCommand, 0, {0xE0, addr, cmd, param, 0, 0}, 4};
}

}  // namespace

TEST(BridgeTuning, PropertiesCarryTheIfRateAndCodeRateAsSet) {
  struct Case { uint32_t if_khz, sr; int fec; uint32_t v5_fec; };
  // The IF and the rate pass unchanged; the code rate maps to its v5 number, while 0, FEC_AUTO and
  // out-of-range values become auto.
  const Case cases[] = {
      {1950000, 27500000, 0, v5::kFecAuto},           // the plug-in's FEC 0: the driver searches
      {1101000, 22000000, FEC_3_4, 3},
      {950000, 1000000, FEC_8_9, 8},
      {2150000, 45000000, FEC_AUTO, v5::kFecAuto},
      {1234567, 6111000, 77, v5::kFecAuto},           // out of range: auto, not passed on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.if_khz);
    // Always six properties in this order, ending in the tune command with data 0.
    std::vector<b::Property> want = {{v5::kDeliverySystem, v5::kSysDvbs}, {v5::kFrequency, c.if_khz},
                                     {v5::kInversion, v5::kInversionAuto}, {v5::kSymbolRate, c.sr},
                                     {v5::kInnerFec, c.v5_fec},            {v5::kTune, 0}};
    EXPECT_EQ(b::tuningProperties(params(c.if_khz, c.sr, c.fec)), want);
  }
}

TEST(BridgeTuning, FrontendReadBackKeepsTheUnionRest) {
  FrontendParameters p = params(0, 0, 0);
  // After the frequency come v5 inversion 2, the symbol rate and v5 code rate 3.
  b::fillFrontend(1101340, 2, 27498000, 3, &p);
  EXPECT_EQ(p.Frequency, 1101340u);
  EXPECT_EQ(p.Inversion, INVERSION_AUTO);
  EXPECT_EQ(p.u.qpsk.SymbolRate, 27498000u);
  EXPECT_EQ(p.u.qpsk.FEC_inner, FEC_3_4);
  // Bytes 16 to 35 lie past the QPSK fields and must still hold the 0x5A fill.
  const uint8_t* rest = reinterpret_cast<const uint8_t*>(&p) + 16;
  for (int i = 0; i < 20; ++i) EXPECT_EQ(rest[i], 0x5A) << i;
  // Code rates v1 has no name for (10 = 3/5, 11 = 9/10) read as auto.
  for (uint32_t fec : {10u, 11u, 12u}) {
    b::fillFrontend(1, 7, 1, fec, &p);
    EXPECT_EQ(p.u.qpsk.FEC_inner, FEC_AUTO) << fec;
    EXPECT_EQ(p.Inversion, INVERSION_AUTO);
  }
}

TEST(BridgeSec, PluginSequenceBecomesToneOffVoltageCommandTone) {
  struct Case { int voltage, tone; uint8_t byte; int v5_voltage, v5_tone; };
  // Each row: v1 voltage and tone, the committed switch byte, and the v5 voltage and tone
  // expected.
  const Case cases[] = {
      {SEC_VOLTAGE_18, SEC_TONE_ON, 0xF7, v5::kVoltage18, v5::kToneOn},    // port 1, H, high
      {SEC_VOLTAGE_13, SEC_TONE_OFF, 0xF0, v5::kVoltage13, v5::kToneOff},  // port 0, V, low
      {SEC_VOLTAGE_13, SEC_TONE_ON, 0xFD, v5::kVoltage13, v5::kToneOn},    // port 3, V, high
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.byte);
    secCommand cmd = diseqc(0x10, 0x38, c.byte);
    b::SecPlan plan = b::secPlan(sequence(c.voltage, c.tone, &cmd, 1));
    EXPECT_EQ(plan.error, 0);
    EXPECT_TRUE(plan.skipped.empty());
    // The tone goes off before the voltage change and the command, each followed by a 15 ms wait,
    // and the wanted tone comes back last.
    std::vector<b::SecStep> want = {tone(v5::kToneOff), voltage(c.v5_voltage), wait(15),
                                    master(0x10, 0x38, c.byte), wait(15), tone(c.v5_tone)};
    EXPECT_EQ(plan.steps, want);
  }
}

TEST(BridgeSec, OnlyCommittedSwitchCommandsReachTheBus) {
  secCommand cmds[] = {
      diseqc(0x10, 0x39, 0xF3),            // uncommitted switch
      diseqc(0x31, 0x6E, 0x12),            // a positioner's goto
      diseqc(0x10, 0x38, 0xF2, 2),         // committed, but two parameters
      diseqc(0x14, 0x38, 0xF6),            // committed to a switcher: sent
  };
  secCommand pause{};
  pause.type = SEC_CMDTYPE_PAUSE;
  pause.u.pause = 50;
  secCommand vsec{};
  vsec.type = SEC_CMDTYPE_VSEC;
  // The pause sits between the skipped commands and the committed one, with VSEC last.
  secCommand all[] = {cmds[0], cmds[1], cmds[2], pause, cmds[3], vsec};
  b::SecPlan plan = b::secPlan(sequence(SEC_VOLTAGE_18, SEC_TONE_OFF, all, 6, SEC_MINI_B));
  EXPECT_EQ(plan.error, 0);
  // Only the pause, as a 50 ms wait in its place, and the one committed single-parameter command
  // reach the plan; the tone stays off.
  std::vector<b::SecStep> want = {tone(v5::kToneOff), voltage(v5::kVoltage18), wait(15), wait(50),
                                  master(0x14, 0x38, 0xF6), wait(15), tone(v5::kToneOff)};
  EXPECT_EQ(plan.steps, want);
  // Skipped in order: the uncommitted, the positioner, the two-parameter command, VSEC, then burst
  // B; the third message is not checked.
  ASSERT_EQ(plan.skipped.size(), 5u);
  EXPECT_NE(plan.skipped[0].find("E0 10 39 F3"), std::string::npos) << plan.skipped[0];
  EXPECT_NE(plan.skipped[1].find("E0 31 6E 12"), std::string::npos) << plan.skipped[1];
  EXPECT_NE(plan.skipped[3].find("VSEC"), std::string::npos);
  EXPECT_NE(plan.skipped[4].find("burst B"), std::string::npos);
}

TEST(BridgeSec, WithoutCommandsTheToneIsNotInterrupted) {
  // With no command the tone is not turned off first, and 13.5 V is sent as 13 V with a note.
  b::SecPlan plan = b::secPlan(sequence(SEC_VOLTAGE_13_5, SEC_TONE_ON, nullptr, 0));
  std::vector<b::SecStep> want = {voltage(v5::kVoltage13), wait(15), tone(v5::kToneOn)};
  EXPECT_EQ(plan.steps, want);
  ASSERT_EQ(plan.skipped.size(), 1u);
  EXPECT_NE(plan.skipped[0].find("13.5 V"), std::string::npos);
}

TEST(BridgeSec, BadSequencesAreRefusedWholeWithNothingSent) {
  secCommand ok = diseqc(0x10, 0x38, 0xF0);
  secCommand bad_type{};
  bad_type.type = 9;
  secCommand too_long = diseqc(0x10, 0x38, 0xF0, 4);
  struct Case { secCmdSequence seq; int error; };
  // Rows: voltages 6 and -1, tone 2, mini command 3, counts -1 and 65, null commands with a count
  // of 1, command type 9, and four parameters.
  const Case cases[] = {
      {sequence(6, SEC_TONE_ON, &ok, 1), -EINVAL},
      {sequence(-1, SEC_TONE_ON, &ok, 1), -EINVAL},
      {sequence(SEC_VOLTAGE_13, 2, &ok, 1), -EINVAL},
      {sequence(SEC_VOLTAGE_13, SEC_TONE_ON, &ok, 1, 3), -EINVAL},
      {sequence(SEC_VOLTAGE_13, SEC_TONE_ON, &ok, -1), -EINVAL},
      {sequence(SEC_VOLTAGE_13, SEC_TONE_ON, &ok, 65), -EINVAL},
      {sequence(SEC_VOLTAGE_13, SEC_TONE_ON, nullptr, 1), -EFAULT},
      {sequence(SEC_VOLTAGE_13, SEC_TONE_ON, &bad_type, 1), -EINVAL},
      {sequence(SEC_VOLTAGE_13, SEC_TONE_ON, &too_long, 1), -EINVAL},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    b::SecPlan plan = b::secPlan(cases[i].seq);
    EXPECT_EQ(plan.error, cases[i].error) << i;
    // Any refusal leaves no steps, so nothing of the sequence reaches the device.
    EXPECT_TRUE(plan.steps.empty()) << i;
  }
}

TEST(BridgeSec, SingleSettings) {
  struct Case { int v1; int v5; bool note; };
  // 13.5 and 18.5 V map to 13 and 18 V with a note; LT has no v5 setting and gives -EOPNOTSUPP
  // with a note; 6 gives -EINVAL with no note.
  const Case volts[] = {{SEC_VOLTAGE_OFF, v5::kVoltageOff, false}, {SEC_VOLTAGE_13, v5::kVoltage13, false},
                        {SEC_VOLTAGE_18, v5::kVoltage18, false},   {SEC_VOLTAGE_13_5, v5::kVoltage13, true},
                        {SEC_VOLTAGE_18_5, v5::kVoltage18, true},  {SEC_VOLTAGE_LT, -EOPNOTSUPP, true},
                        {6, -EINVAL, false}};
  for (const Case& c : volts) {
    std::string note;
    EXPECT_EQ(b::voltageToV5(c.v1, &note), c.v5) << c.v1;
    EXPECT_EQ(!note.empty(), c.note) << c.v1;
  }
  EXPECT_EQ(b::toneToV5(SEC_TONE_ON), v5::kToneOn);
  EXPECT_EQ(b::toneToV5(SEC_TONE_OFF), v5::kToneOff);
  EXPECT_EQ(b::toneToV5(2), -EINVAL);
}

TEST(BridgeStatus, BitsMoveToTheirV1Places) {
  struct Case { uint32_t v5; uint32_t v1; };
  // Power and tuner lock are set in every row while the second argument is true.
  const uint32_t base = FE_HAS_POWER | FE_TUNER_HAS_LOCK;
  const Case cases[] = {
      {0, base},
      {v5::kTimedOut, base},
      {v5::kHasSignal, base | FE_HAS_SIGNAL},
      {v5::kHasCarrier, base | FE_HAS_CARRIER},
      {v5::kHasViterbi, base | FE_HAS_VITERBI},
      {v5::kHasSync, base | FE_HAS_SYNC},
      {v5::kHasLock, base | FE_HAS_LOCK},
      {0x1F, base | FE_HAS_SIGNAL | FE_HAS_CARRIER | FE_HAS_VITERBI | FE_HAS_SYNC | FE_HAS_LOCK},
      {v5::kReinit | v5::kHasSignal, base | FE_HAS_SIGNAL},
  };
  // The timed-out and reinit bits have no v1 place and are dropped.
  for (const Case& c : cases) EXPECT_EQ(b::v1Status(c.v5, true), c.v1) << std::hex << c.v5;
  // False gives 0 whatever the device reports, and spectrum inversion is never set.
  EXPECT_EQ(b::v1Status(0x1F, false), 0u);
  EXPECT_EQ(b::v1Status(0x1F, true) & FE_SPECTRUM_INV, 0u);
}

TEST(BridgeStatus, AttemptEndsAtLockTimeOutOrTheBoxTimeOut) {
  struct Case { uint32_t v5; uint64_t since, timeout; bool over; };
  const Case cases[] = {
      {0, 0, 300000, false},
      {v5::kHasSignal | v5::kHasCarrier, 299999, 300000, false},
      {v5::kHasSignal | v5::kHasCarrier, 300000, 300000, true},
      {v5::kHasLock, 0, 300000, true},
      {v5::kTimedOut, 10, 2500000, true},
  };
  // An attempt is over at lock, at the v5 time-out bit, or once since reaches timeout: 299999 of
  // 300000 still runs, 300000 is over.
  for (const Case& c : cases) EXPECT_EQ(b::attemptOver(c.v5, c.since, c.timeout), c.over) << c.v5 << " " << c.since;
}

TEST(BridgeReadings, CnrScales) {
  struct Case { uint8_t scale; int64_t s; uint64_t u; std::optional<uint16_t> want; };
  const Case cases[] = {
      // decibel, through 3 * (0x5EFF - NIR): 20 dB NIR 2600, 10 dB 5190, 4 dB 8250, 1.5 dB 9600
      {v5::kScaleDecibel, 20000, 0, uint16_t(3 * (0x5EFF - 2600))},
      {v5::kScaleDecibel, 10000, 0, uint16_t(3 * (0x5EFF - 5190))},
      {v5::kScaleDecibel, 4000, 0, uint16_t(3 * (0x5EFF - 8250))},
      {v5::kScaleDecibel, 7000, 0, uint16_t(3 * (0x5EFF - 6720))},     // midway 4..10 dB
      {v5::kScaleDecibel, 40000, 0, uint16_t(65535)},                  // capped
      {v5::kScaleDecibel, -30000, 0, uint16_t(3 * (0x5EFF - 13000))},  // NIR at its unlocked ceiling
      {v5::kScaleRelative, 0, 40000, uint16_t(40000)},
      {v5::kScaleRelative, 0, 70000, uint16_t(65535)},
      {v5::kScaleNotAvailable, 12000, 500, std::nullopt},
      {v5::kScaleCounter, 0, 500, std::nullopt},
  };
  // Linear between the listed points: 7 dB is midway between 4 and 10 dB, so NIR is (5190 + 8250)
  // / 2 = 6720; 40 dB would pass 65535 and is capped; counter and not-available scales give no
  // value.
  for (const Case& c : cases) {
    b::Stat st{c.scale, c.s, c.u};
    EXPECT_EQ(b::snrFromCnr(st), c.want) << int(c.scale) << " " << c.s << " " << c.u;
  }
}

TEST(BridgeReadings, StrengthScales) {
  struct Case { uint8_t scale; int64_t s; uint64_t u; std::optional<uint16_t> want; };
  const Case cases[] = {
      {v5::kScaleDecibel, -100000, 0, uint16_t(0)},
      {v5::kScaleDecibel, -120000, 0, uint16_t(0)},
      {v5::kScaleDecibel, -60000, 0, uint16_t(32768)},   // 32767.5 rounded
      {v5::kScaleDecibel, -20000, 0, uint16_t(65535)},
      {v5::kScaleDecibel, 5000, 0, uint16_t(65535)},
      {v5::kScaleRelative, 0, 51234, uint16_t(51234)},
      {v5::kScaleNotAvailable, 0, 0, std::nullopt},
      {v5::kScaleCounter, 0, 7, std::nullopt},
  };
  // Decibel strength runs linearly from -100 dB (0) to -20 dB (65535), so -60 dB is half, 32767.5,
  // rounded to 32768; beyond either end it is clamped; relative passes through.
  for (const Case& c : cases) {
    b::Stat st{c.scale, c.s, c.u};
    EXPECT_EQ(b::strengthFromStat(st), c.want) << int(c.scale) << " " << c.s;
  }
}

TEST(BridgeReadings, BerFromCounterGrowth) {
  const uint8_t C = v5::kScaleCounter, N = v5::kScaleNotAvailable;
  struct Case { b::Stat pe, pt, e, t; std::optional<uint32_t> want; };
  const Case cases[] = {
      {{C, 0, 100}, {C, 0, 1000000}, {C, 0, 110}, {C, 0, 3097152}, 10u},   // 10 errors in 2^21 bits
      {{C, 0, 0}, {C, 0, 0}, {C, 0, 1}, {C, 0, 1048576}, 2u},
      {{N, 0, 0}, {N, 0, 0}, {C, 0, 5}, {C, 0, 2097152}, 5u},               // first reading: from zero
      {{C, 0, 900}, {C, 0, 9000000}, {C, 0, 3}, {C, 0, 2097152}, 3u},       // reset by a tuning
      {{C, 0, 5}, {C, 0, 100}, {C, 0, 5}, {C, 0, 100}, std::nullopt},       // no new bits
      {{C, 0, 0}, {C, 0, 0}, {N, 0, 0}, {C, 0, 100}, std::nullopt},
      {{C, 0, 0}, {C, 0, 0}, {C, 0, 1ull << 40}, {C, 0, 1}, 0xFFFFFFFFu},   // capped
  };
  // Error growth over bit growth, scaled to 2^21 bits: (110 - 100) / (3097152 - 1000000) = 10 /
  // 2^21 gives 10, and 1 in 2^20 gives 2; a not-available or higher previous count counts from
  // zero; no new bits or an unavailable error count give nothing; overflow caps at 0xFFFFFFFF.
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(b::berFromCounts(c.pe, c.pt, c.e, c.t), c.want) << i;
  }
}
