// LNB arithmetic per kind: band, oscillator, IF and reach; circular hands; the --lnb forms.
#include <gtest/gtest.h>

#include <emulator/scenario/lnb.h>
#include <emulator/scenario/text.h>

using namespace emu;

namespace {

struct TuningCase {
  const char* name;
  Lnb lnb;
  uint32_t frequency_khz;
  bool high_band;
  uint32_t lo_khz;
  int64_t if_khz;
  bool inverted;
  bool received;   // IF within 950-2150 MHz
};

class LnbTuningTable : public testing::TestWithParam<TuningCase> {};

TEST_P(LnbTuningTable, BandOscillatorIfAndReception) {
  const TuningCase& c = GetParam();
  // tuningFor works out the band, the local oscillator, the IF and the spectral inversion from the
  // LNB and the dish frequency alone. The test then checks that dishFrequencyKhz maps that IF back
  // to the same frequency on the same band.
  LnbTuning t = tuningFor(c.lnb, c.frequency_khz);
  EXPECT_EQ(t.high_band, c.high_band);
  EXPECT_EQ(t.lo_khz, c.lo_khz);
  EXPECT_EQ(t.if_khz, c.if_khz);
  EXPECT_EQ(t.inverted, c.inverted);
  // refuses yields an empty string when the frequency is received and the reason otherwise. The
  // reason is streamed so that a failing row shows it.
  EXPECT_EQ(Reception{c.lnb}.refuses(c.frequency_khz).empty(), c.received) << Reception{c.lnb}.refuses(c.frequency_khz);
  // The IF leads back to the frequency on the same band.
  EXPECT_EQ(dishFrequencyKhz(c.lnb, t.high_band, t.if_khz), c.frequency_khz);
}

// Each row is named by its name field, so names must be unique and use only letters, digits and
// underscores. Worked cases: single_10750_low_band gives 11000000 - 10750000 = 250000, below 950
// MHz, so it is refused. custom_top gives 12950000 - 10750000 = 2200000, above 2150 MHz, so it is
// refused. C band inverts: the IF is LO minus frequency, 5150000 - 3840000 = 1310000. In
// custom_c_band a threshold of 0 puts 3800000 on the high band, and an LO above the frequency
// gives inversion.
INSTANTIATE_TEST_SUITE_P(
    Kinds, LnbTuningTable,
    testing::Values(
        TuningCase{"universal_low_edge", universalLnb(), 10700000, false, 9750000, 950000, false, true},
        TuningCase{"universal_threshold", universalLnb(), 11700000, false, 9750000, 1950000, false, true},
        TuningCase{"universal_above_threshold", universalLnb(), 11701000, true, 10600000, 1101000, false, true},
        TuningCase{"universal_high_edge", universalLnb(), 12750000, true, 10600000, 2150000, false, true},
        TuningCase{"universal_above_reach", universalLnb(), 12751000, true, 10600000, 2151000, false, false},
        TuningCase{"universal_below_reach", universalLnb(), 10699000, false, 9750000, 949000, false, false},
        TuningCase{"single_10750_fss", singleLnb(10750000), 11720000, false, 10750000, 970000, false, true},
        TuningCase{"single_10750_top", singleLnb(10750000), 12900000, false, 10750000, 2150000, false, true},
        TuningCase{"single_10750_low_band", singleLnb(10750000), 11000000, false, 10750000, 250000, false, false},
        TuningCase{"single_11250_dbs", singleLnb(11250000), 12224000, false, 11250000, 974000, false, true},
        TuningCase{"single_11250_too_low", singleLnb(11250000), 12100000, false, 11250000, 850000, false, false},
        TuningCase{"single_11300", singleLnb(11300000), 12676000, false, 11300000, 1376000, false, true},
        TuningCase{"cband_low", cbandLnb(), 3000000, false, 5150000, 2150000, true, true},
        TuningCase{"cband_mid", cbandLnb(), 3840000, false, 5150000, 1310000, true, true},
        TuningCase{"cband_top", cbandLnb(), 4200000, false, 5150000, 950000, true, true},
        TuningCase{"cband_extended", cbandLnb(), 4545000, false, 5150000, 605000, true, false},
        TuningCase{"cband_ku_entry", cbandLnb(), 11836000, true, 5150000, -6686000, true, false},
        TuningCase{"custom_low", customLnb(9750000, 10750000, 11800000), 11800000, false, 9750000, 2050000, false, true},
        TuningCase{"custom_high", customLnb(9750000, 10750000, 11800000), 11801000, true, 10750000, 1051000, false, true},
        TuningCase{"custom_top", customLnb(9750000, 10750000, 11800000), 12950000, true, 10750000, 2200000, false, false},
        TuningCase{"custom_c_band", customLnb(5150000, 5150000, 0), 3800000, true, 5150000, 1350000, true, true}),
    [](const testing::TestParamInfo<TuningCase>& i) { return std::string(i.param.name); });

// Reach is the dish range that maps into the 950-2150 MHz IF window. Universal runs from 9750 +
// 950 = 10700 to 10600 + 2150 = 12750, using the low oscillator at the bottom and the high one at
// the top. An inverting C band LO of 5750 gives 5750 - 2150 = 3600 up to 5750 - 950 = 4800.
TEST(LnbReach, FollowsTheKindAndTheWindow) {
  struct {
    Lnb lnb;
    uint32_t low, high;
  } cases[] = {{universalLnb(), 10700000, 12750000},
               {singleLnb(10750000), 11700000, 12900000},
               {singleLnb(11250000), 12200000, 13400000},
               {cbandLnb(), 3000000, 4200000},
               {cbandLnb(5750000), 3600000, 4800000}};
  for (const auto& c : cases) {
    FrequencyRange r = reachOf(c.lnb);
    // lnbName labels the failing case, since the rows have no names.
    EXPECT_EQ(r.low_khz, c.low) << lnbName(c.lnb);
    EXPECT_EQ(r.high_khz, c.high) << lnbName(c.lnb);
  }
}

// The refusal quotes the reach in MHz and the LNB's name, as the table test expects for any
// refused row.
TEST(LnbReach, RefusalNamesTheRangeAndTheLnb) {
  EXPECT_EQ(Reception{singleLnb(11250000)}.refuses(11836000),
            "outside the 12200-13400 MHz a single 11250 MHz LNB receives");
  EXPECT_EQ(Reception{cbandLnb()}.refuses(4545000), "outside the 3000-4200 MHz a C band 5150 MHz LNB receives");
}

// Names stand alone, a name with ":MHz" sets the oscillator, and three comma-separated MHz values
// give a custom low LO, high LO and threshold. Single and C band LNBs carry one oscillator, so low
// and high come out equal.
TEST(LnbText, NamesAndOscillatorsAreRead) {
  struct {
    const char* text;
    LnbKind kind;
    uint32_t low, high;
  } good[] = {{"universal", LnbKind::Universal, 9750000, 10600000},
              {"single", LnbKind::Single, 10750000, 10750000},
              {"single:11250", LnbKind::Single, 11250000, 11250000},
              {"cband", LnbKind::CBand, 5150000, 5150000},
              {"cband:5750", LnbKind::CBand, 5750000, 5750000},
              {"9750,10750,11800", LnbKind::Custom, 9750000, 10750000}};
  for (const auto& g : good) {
    std::string why;
    auto l = lnbFromText(g.text, &why);
    ASSERT_TRUE(l) << g.text << ": " << why;
    EXPECT_EQ(l->kind, g.kind) << g.text;
    EXPECT_EQ(l->lof_low_khz, g.low) << g.text;
    EXPECT_EQ(l->lof_high_khz, g.high) << g.text;
  }
  // These inputs are refused: an empty text, an unknown name, a non-numeric oscillator, an
  // oscillator the parser refuses, an empty value after the colon, a custom low LO above the high
  // one, and only two custom values.
  for (const char* bad : {"", "dual", "single:abc", "single:99999", "cband:", "10600,9750,11700", "9750,10600"}) {
    std::string why;
    EXPECT_FALSE(lnbFromText(bad, &why)) << bad;
    // Every refusal must say why, so the caller can report it.
    EXPECT_FALSE(why.empty()) << bad;
  }
}

// A single 11250 MHz LNB takes the dvbv5 name "DBS" rather than an L-prefixed one. A custom LNB
// has no dvbv5 name and yields an empty string.
TEST(LnbText, Dvbv5NamesOfTheKinds) {
  EXPECT_EQ(dvbv5LnbName(universalLnb()), "UNIVERSAL");
  EXPECT_EQ(dvbv5LnbName(singleLnb(10750000)), "L10750");
  EXPECT_EQ(dvbv5LnbName(singleLnb(11250000)), "DBS");
  EXPECT_EQ(dvbv5LnbName(cbandLnb()), "C-BAND");
  EXPECT_EQ(dvbv5LnbName(customLnb(9750000, 10750000, 11800000)), "");
}

// Circular hands: left on the 18 V side (as horizontal), right on 13 V (as vertical).
TEST(CircularHands, LeftIs18VoltsRightIs13Volts) {
  // readable says whether the text parses under the given kind. other_kind says whether it names
  // the other kind's polarisation, as "H" does under circular and "RIGHT" under linear. side is
  // checked only when the text is readable.
  struct {
    const char* text;
    PolarisationKind kind;
    bool readable, other_kind;
    Polarisation side;
  } cases[] = {{"LEFT", PolarisationKind::Circular, true, false, Polarisation::Horizontal},
               {"l", PolarisationKind::Circular, true, false, Polarisation::Horizontal},
               {"RIGHT", PolarisationKind::Circular, true, false, Polarisation::Vertical},
               {"R", PolarisationKind::Circular, true, false, Polarisation::Vertical},
               {"H", PolarisationKind::Circular, false, true, Polarisation::Horizontal},
               {"VERTICAL", PolarisationKind::Linear, true, false, Polarisation::Vertical},
               {"RIGHT", PolarisationKind::Linear, false, true, Polarisation::Horizontal},
               {"X", PolarisationKind::Circular, false, false, Polarisation::Horizontal}};
  for (const auto& c : cases) {
    bool other = false;
    // toPolarisation sets the flag through the pointer only for text of the other kind, so an
    // unreadable "X" leaves it false.
    auto p = text::toPolarisation(c.text, c.kind, &other);
    EXPECT_EQ(p.has_value(), c.readable) << c.text;
    EXPECT_EQ(other, c.other_kind) << c.text;
    if (p) {
      EXPECT_EQ(*p, c.side) << c.text;
    }
  }
  // Letters go the other way: the voltage side plus the kind give the letter shown.
  EXPECT_STREQ(polarisationLetter(Polarisation::Horizontal, PolarisationKind::Circular), "L");
  EXPECT_STREQ(polarisationLetter(Polarisation::Vertical, PolarisationKind::Circular), "R");
  EXPECT_STREQ(polarisationLetter(Polarisation::Vertical, PolarisationKind::Linear), "V");
}

}  // namespace
