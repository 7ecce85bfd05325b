// The second-generation demodulator of the v5 face: which carriers lock for which
// requested delivery system, against the QEF thresholds of EN 302 307.
#include <gtest/gtest.h>

#include "emulator/box/box.h"
#include "emulator/tuner/gen2_demod.h"
#include "support/scenario_builder.h"

using emu::DeliverySystem;
using emu::Modulation;
using emu::Polarisation;

namespace {

// One parameter set: the carrier's system, modulation, rate text and Es/N0, the system asked for,
// and whether a lock must follow.
struct Gen2Case {
  const char* what;
  DeliverySystem carrier_system;
  Modulation modulation;
  const char* rate;        // the carrier's code rate
  double esno_db;
  DeliverySystem requested;
  bool locks;
};

// 8PSK 3/4 needs 7.91 dB + 0.5 dB implementation loss; QPSK 3/4 4.03 + 0.5; DVB-S 3/4 6.9 dB.
const Gen2Case kCases[] = {
    {"S2 8PSK 3/4 well above QEF", DeliverySystem::DvbS2, Modulation::Psk8, "3/4", 12, DeliverySystem::DvbS2, true},
    {"S2 8PSK 3/4 just above its edge", DeliverySystem::DvbS2, Modulation::Psk8, "3/4", 8.5, DeliverySystem::DvbS2, true},
    {"S2 8PSK 3/4 just below its edge", DeliverySystem::DvbS2, Modulation::Psk8, "3/4", 8.3, DeliverySystem::DvbS2, false},
    {"S2 8PSK 9/10 at 11 dB: below 11.53", DeliverySystem::DvbS2, Modulation::Psk8, "9/10", 11, DeliverySystem::DvbS2, false},
    {"S2 QPSK 3/4 at 4.7 dB", DeliverySystem::DvbS2, Modulation::Qpsk, "3/4", 4.7, DeliverySystem::DvbS2, true},
    {"S2 QPSK 3/5 at 3 dB", DeliverySystem::DvbS2, Modulation::Qpsk, "3/5", 3, DeliverySystem::DvbS2, true},
    {"S2 carrier requested as DVB-S", DeliverySystem::DvbS2, Modulation::Qpsk, "3/4", 12, DeliverySystem::DvbS, false},
    {"S2 carrier of unknown rate at 11 dB", DeliverySystem::DvbS2, Modulation::Psk8, "", 11, DeliverySystem::DvbS2, false},
    {"DVB-S carrier requested as DVB-S", DeliverySystem::DvbS, Modulation::Qpsk, "3/4", 12, DeliverySystem::DvbS, true},
    {"DVB-S carrier requested as DVB-S2", DeliverySystem::DvbS, Modulation::Qpsk, "3/4", 12, DeliverySystem::DvbS2, true},
    {"DVB-S carrier below its QEF", DeliverySystem::DvbS, Modulation::Qpsk, "3/4", 6.5, DeliverySystem::DvbS2, false},
};

// Lets GoogleTest print each case by its description instead of raw bytes.
void PrintTo(const Gen2Case& c, std::ostream* os) { *os << c.what; }

class Gen2DemodTest : public ::testing::TestWithParam<Gen2Case> {};

TEST_P(Gen2DemodTest, LocksAsTheThresholdsSay) {
  const Gen2Case& c = GetParam();
  emu::Scenario s = testsupport::ScenarioBuilder()
                        .satellite(192, 0)
                        .carrier(11778, Polarisation::Horizontal, 27500, 3, c.esno_db, c.carrier_system)
                        .build();
  emu::Carrier& carrier = s.satellites[0].carriers[0];
  carrier.modulation = c.modulation;
  carrier.fec_text = c.rate;
  // For S2 carriers the numeric FEC is zeroed, leaving the rate text as the only code rate the
  // case sets; an empty text must not lock.
  if (c.carrier_system == DeliverySystem::DvbS2) carrier.fec = 0;
  emu::Box box;
  box.load(s);
  emu::Gen2Demod demod(box);
  // 18 V and the 22 kHz tone select the horizontal high band of a universal LNB, where the 11778 H
  // carrier sits.
  ASSERT_EQ(demod.setVoltage(18), 0);
  ASSERT_EQ(demod.setTone(true), 0);
  emu::Gen2Tuning t;
  t.system = c.requested;
  // 11778000 - 10600000 = 1178000 kHz, the carrier's intermediate frequency.
  t.if_khz = 11778000 - 10600000;
  t.symbol_rate = 27500000;
  ASSERT_EQ(demod.tune(t), 0);
  // A lock never appears at once; only after 3 s of virtual time does the read decide.
  EXPECT_FALSE(demod.read().lock) << "the attempt takes time";
  box.clock().advance(3000000);
  emu::Gen2Reading r = demod.read();
  EXPECT_EQ(r.lock, c.locks) << c.what;
  // A CNR is reported exactly when the demodulator locks.
  EXPECT_EQ(r.has_cnr, c.locks);
  if (c.locks) {
    EXPECT_NEAR(r.cnr_db, c.esno_db, 0.01);
    EXPECT_EQ(r.locked.system, c.carrier_system);
    EXPECT_EQ(r.locked.symbol_rate, 27500000u);
    box.clock().advance(1000000);
    emu::Gen2Reading later = demod.read();
    // One second of 27.5 MS/s: 55 Mbit of QPSK or 82.5 Mbit of 8PSK symbols.
    double bits = c.modulation == Modulation::Psk8 ? 3 : 2;
    // Bits counted over one more second: 27.5e6 symbols times 2 bits for QPSK or 3 for 8PSK,
    // within 1e5.
    EXPECT_NEAR(double(later.pre_total_bits - r.pre_total_bits), 27.5e6 * bits, 1e5);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Gen2DemodTest, ::testing::ValuesIn(kCases));

// An IF of 900000 kHz or of 2200000 kHz, 14 V, burst 2 and a two-byte DiSEqC message are all
// refused with -EINVAL.
TEST(Gen2Demod, RefusesAnIfOutsideTheWindowAndBadSecValues) {
  emu::Box box;
  box.load(testsupport::ScenarioBuilder().satellite(192, 0).carrier(11778, Polarisation::Horizontal, 27500).build());
  emu::Gen2Demod demod(box);
  emu::Gen2Tuning t;
  t.if_khz = 900000;
  t.symbol_rate = 27500000;
  EXPECT_EQ(demod.tune(t), -EINVAL);
  t.if_khz = 2200000;
  EXPECT_EQ(demod.tune(t), -EINVAL);
  EXPECT_EQ(demod.setVoltage(14), -EINVAL);
  EXPECT_EQ(demod.sendBurst(2), -EINVAL);
  uint8_t short_message[2] = {0xE0, 0x10};
  EXPECT_EQ(demod.sendDiseqc(short_message, 2), -EINVAL);
}

// Two committed-switch messages that differ only in their last byte; the carrier can be received
// through the port the test names A but not through C.
TEST(Gen2Demod, AnEmptySwitchPortLocksNothing) {
  emu::Box box;
  box.load(testsupport::ScenarioBuilder().satellite(192, 0).carrier(11778, Polarisation::Horizontal, 27500).build());
  emu::Gen2Demod demod(box);
  demod.setVoltage(18);
  demod.setTone(true);
  uint8_t port_c[4] = {0xE0, 0x10, 0x38, 0xF8};
  ASSERT_EQ(demod.sendDiseqc(port_c, 4), 0);
  emu::Gen2Tuning t;
  t.system = DeliverySystem::DvbS2;
  t.if_khz = 1178000;
  t.symbol_rate = 27500000;
  // The tune result is not checked; the test only concerns what the switch port lets through.
  demod.tune(t);
  box.clock().advance(3000000);
  emu::Gen2Reading r = demod.read();
  EXPECT_FALSE(r.lock);
  EXPECT_FALSE(r.signal);
  uint8_t port_a[4] = {0xE0, 0x10, 0x38, 0xF0};
  // No new tune call follows: the standing tuning locks once the switch points at A and time
  // passes.
  demod.sendDiseqc(port_a, 4);
  box.clock().advance(3000000);
  EXPECT_TRUE(demod.read().lock);
}

}  // namespace
