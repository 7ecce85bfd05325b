// The tuner behind each kind of LNB, tuned the way the plug-in tunes from the host's LNB
// record: IF, tone and voltage sent, the dish frequency they stand for, and which carrier
// locks (circular hands on the two supply voltages, the C band's inverted IF).
#include "support/box_test.h"
#include "support/frontend_client.h"

using emu::Polarisation;
using testsupport::FrontendClient;
using testsupport::LnbSettings;
using testsupport::ScenarioBuilder;

namespace {

// One satellite per kind, each on its own switch port, each with two carriers 0.5 MHz apart
// on the two supply sides: only the side tuned may lock.
emu::Scenario kinds() {
  return ScenarioBuilder()
      .satellite(192, 0, "universal")
      .carrier(11836, Polarisation::Horizontal, 27500)
      .carrier(11836.5, Polarisation::Vertical, 27500)
      .satellite(-1010, 1, "single 11250, circular")
      .lnb(emu::singleLnb(11250000), emu::PolarisationKind::Circular)
      .carrier(12224, Polarisation::Vertical, 20000)     // right hand
      .carrier(12224.5, Polarisation::Horizontal, 20000) // left hand
      .satellite(-1310, 2, "C band")
      .lnb(emu::cbandLnb())
      .carrier(3840, Polarisation::Horizontal, 27500)
      .carrier(3840.5, Polarisation::Vertical, 27500)
      .satellite(-1050, 3, "single 10750")
      .lnb(emu::singleLnb(10750000))
      .carrier(11720, Polarisation::Horizontal, 27500)
      .carrier(11720.5, Polarisation::Vertical, 27500)
      .build();
}

LnbSettings settingsOf(const emu::Lnb& l, int port) {
  LnbSettings s;
  s.lof_low_khz = l.lof_low_khz;
  s.lof_high_khz = l.lof_high_khz;
  s.threshold_khz = l.threshold_khz;
  s.diseqc_port = port;
  return s;
}

struct KindCase {
  const char* name;
  int port;
  int mhz, polarisation;     // as the plug-in tunes: 0 = 18 V, 1 = 13 V
  int ksps;
  uint32_t if_khz;
  bool tone;
  double locked_mhz;         // the carrier that locks; 0: none
};

class LnbKindsTest : public testsupport::BoxTest, public testing::WithParamInterface<KindCase> {
protected:
  void SetUp() override {
    BoxTest::SetUp();
    scenario_ = kinds();
    load(scenario_);
  }
  emu::Scenario scenario_;
};

TEST_P(LnbKindsTest, IfToneDishFrequencyAndLock) {
  const KindCase& c = GetParam();
  const emu::Satellite* sat = scenario_.satelliteOnPort(c.port);
  ASSERT_NE(sat, nullptr);
  FrontendClient fc;
  auto sent = fc.tune(c.mhz, c.polarisation, c.ksps, settingsOf(sat->lnb, c.port));
  ASSERT_EQ(sent.set_result, 0);
  EXPECT_EQ(sent.parameters.Frequency, c.if_khz);
  EXPECT_EQ(sent.sequence.continuousTone == SEC_TONE_ON, c.tone);
  emu::TunerView v = emu::box().tuner().peek();
  EXPECT_NEAR(v.rf_khz, c.mhz * 1000.0, 1);
  bool locked = (fc.waitStatus() & FE_HAS_LOCK) != 0;
  EXPECT_EQ(locked, c.locked_mhz != 0);
  if (c.locked_mhz != 0) {
    emu::CarrierRef r = emu::box().tuner().lockedCarrier();
    ASSERT_TRUE(r.valid());
    EXPECT_EQ(scenario_.satellites[r.satellite].carriers[r.carrier].frequency_khz, c.locked_mhz * 1000);
    // What the frontend reports leads back to the carrier through the same LNB.
    FrontendParameters p{};
    ASSERT_EQ(emu::box().tuner().getFrontend(&p), 0);
    emu::LnbTuning t = emu::tuningFor(sat->lnb, static_cast<uint32_t>(c.mhz * 1000));
    EXPECT_NEAR(emu::dishFrequencyKhz(sat->lnb, t.high_band, p.Frequency), c.locked_mhz * 1000, 500);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LnbKindsTest,
    testing::Values(KindCase{"universal_18V", 0, 11836, 0, 27500, 1236000, true, 11836},
                    KindCase{"universal_13V", 0, 11836, 1, 27500, 1236000, true, 11836.5},
                    KindCase{"dbs_right_hand_13V", 1, 12224, 1, 20000, 974000, false, 12224},
                    KindCase{"dbs_left_hand_18V", 1, 12224, 0, 20000, 974000, false, 12224.5},
                    KindCase{"cband_18V", 2, 3840, 0, 27500, 1310000, false, 3840},
                    KindCase{"cband_13V", 2, 3840, 1, 27500, 1310000, false, 3840.5},
                    KindCase{"cband_empty", 2, 3900, 0, 27500, 1250000, false, 0},
                    KindCase{"single_10750_13V", 3, 11720, 1, 27500, 970000, false, 11720.5}),
    [](const testing::TestParamInfo<KindCase>& i) { return std::string(i.param.name); });

// The host's own tuning (service scans, the band probe) takes the same LNB arithmetic.
TEST(LnbKindsHost, TuneAndEvaluateFollowTheLnb) {
  emu::Scenario s = kinds();
  emu::box().clock().reset(0);
  emu::box().load(s);
  struct {
    int pos;
    double mhz;
    Polarisation pol;
    uint32_t sr;
  } cases[] = {{-1010, 12224, Polarisation::Vertical, 20000000}, {-1310, 3840.5, Polarisation::Vertical, 27500000},
               {-1050, 11720, Polarisation::Horizontal, 27500000}};
  for (const auto& c : cases) {
    emu::TuneRequest r;
    r.orbital_position = c.pos;
    r.frequency_khz = static_cast<uint32_t>(c.mhz * 1000);
    r.polarisation = c.pol;
    r.symbol_rate = c.sr;
    EXPECT_TRUE(emu::box().tuner().evaluate(r).lockable) << c.mhz;
    emu::TuneOutcome o = emu::box().tuner().tune(r);
    EXPECT_EQ(o.error, 0) << c.mhz;
    EXPECT_TRUE(o.locked) << c.mhz;
    // A frequency the LNB does not reach is refused, as the device refuses an IF outside its window.
    r.frequency_khz = c.pos == -1310 ? 4500000 : 11000000;
    EXPECT_EQ(emu::box().tuner().tune(r).error, EINVAL) << c.pos;
  }
  emu::box().load(emu::Scenario());
}

}  // namespace
