// Dish files (--tuner --dish): the scenario format without its RF part.
#include <gtest/gtest.h>

#include <emulator/scenario/error.h>
#include <emulator/scenario/loader.h>

#include "temp_files.h"

using namespace emu;

namespace {

const char* kDish = R"(name = "garden dish"

[[satellite]]
position = 192
name = "Astra 19.2E"
diseqc_port = "B"
  [[satellite.list]]
  file = "astra.scan"

[[satellite]]
position = -50
name = "Eutelsat 5 West B"
diseqc_port = 2
lnb = { lof_low_khz = 9750000, lof_high_khz = 10600000, threshold_khz = 11700000 }
)";

}  // namespace

// The first satellite gets two carriers from the two lines of astra.scan; the second satellite has
// no list and still loads, with no carriers at all.
TEST(Dish, SatellitesWithAndWithoutListsEveryListedServiceKnown) {
  TempDir d;
  // The list is written in the same folder as dish.toml, where the relative file key in kDish
  // finds it.
  d.write("astra.scan", "S 11836000 H 27500000 3/4\nS 12188000 H 27500000 3/4\n");
  Scenario s = loadDish(d.write("dish.toml", kDish));
  EXPECT_EQ(s.name, "garden dish");
  ASSERT_EQ(s.satellites.size(), 2u);
  // The port letter "B" reads as port 1, just as "A" reads as port 0 in the shared-port case
  // below.
  EXPECT_EQ(s.satellites[0].diseqc_port, 1);
  EXPECT_EQ(s.satellites[1].orbital_position, -50);
  EXPECT_EQ(s.satellites[1].diseqc_port, 2);
  EXPECT_TRUE(s.satellites[1].carriers.empty());
  ASSERT_EQ(s.satellites[0].carriers.size(), 2u);
  for (const Carrier& c : s.satellites[0].carriers) {
    EXPECT_TRUE(c.known) << c.frequency_khz;
    for (const Service& v : c.services) EXPECT_TRUE(v.known) << v.name;
  }
  // Not tuned by the file: the first satellite's first DVB-S transponder.
  EXPECT_TRUE(s.isTuned());
  // With no [tuned] table, the tuned point comes from the first line of astra.scan: 192 and
  // 11836000 kHz.
  EXPECT_EQ(s.tuned.orbital_position, 192);
  EXPECT_EQ(s.tuned.frequency_khz, 11836000u);
}

TEST(Dish, TunedAnywhereAndTheDefaultWithoutLists) {
  TempDir d;
  d.write("astra.scan", "S 11836000 H 27500000 3/4\n");
  // The appended [tuned] table picks the second satellite, which has no list: 11000.5 MHz becomes
  // 11000500 kHz, and "V" becomes Vertical.
  Scenario s = parseDish(std::string(kDish) + "[tuned]\nposition = -50\nfrequency_mhz = 11000.5\npolarisation = \"V\"\n",
                         d.path() + "/dish.toml");
  EXPECT_EQ(s.tuned.orbital_position, -50);
  EXPECT_EQ(s.tuned.frequency_khz, 11000500u);
  EXPECT_EQ(s.tuned.polarisation, Polarisation::Vertical);
  // [tuned] gives no symbol rate, yet 27500000 comes out.
  EXPECT_EQ(s.tuned.symbol_rate, 27500000u);

  // Positions are in tenths of a degree, so 130 is named 13.0E and -50 is named 5.0W; the LNB gets
  // the three oscillator values checked below.
  Scenario one = singleSatelliteDish(130, 3);
  ASSERT_EQ(one.satellites.size(), 1u);
  EXPECT_EQ(one.satellites[0].orbital_position, 130);
  EXPECT_EQ(one.satellites[0].diseqc_port, 3);
  EXPECT_EQ(one.satellites[0].lnb.lof_low_khz, 9750000u);
  EXPECT_EQ(one.satellites[0].lnb.lof_high_khz, 10600000u);
  EXPECT_EQ(one.satellites[0].lnb.threshold_khz, 11700000u);
  EXPECT_EQ(one.satellites[0].name, "Satellite 13.0E");
  EXPECT_EQ(one.tuned.orbital_position, 130);
  EXPECT_EQ(singleSatelliteDish(-50, 0).satellites[0].name, "Satellite 5.0W");
}

// Each case is text that parseDish must refuse, with a part of the reason it must give; the first
// five are scenario keys that a dish does not take.
TEST(Dish, TheRfPartIsRefused) {
  struct Case { const char* what; std::string text; const char* reason; };
  const std::string sat = "[[satellite]]\nposition = 192\nname = \"A\"\ndiseqc_port = 0\n";
  const Case cases[] = {
      {"rf table", "[rf]\ndish_cm = 80\n" + sat, "unknown key 'rf'"},
      {"faults", "faults = [\"sec\"]\n" + sat, "unknown key 'faults'"},
      {"knobs", "[knobs]\nagc_floor = 30000\n" + sat, "unknown key 'knobs'"},
      {"feed", sat + "  [[satellite.feed]]\n  frequency_mhz = 11000\n  polarisation = \"H\"\n  symbol_rate_ksps = 5000\n",
       "unknown key 'feed'"},
      {"known", sat + "  [[satellite.known]]\n  frequency_mhz = 11000\n  polarisation = \"H\"\n", "unknown key 'known'"},
      {"no satellite", "name = \"x\"\n", "no [[satellite]]"},
      {"tuned elsewhere", sat + "[tuned]\nposition = 130\nfrequency_mhz = 11000\npolarisation = \"H\"\n",
       "130 is none of the dish's satellites"},
      {"tuned out of band", sat + "[tuned]\nposition = 192\nfrequency_mhz = 13000\npolarisation = \"H\"\n", "outside"},
      {"shared port", sat + "[[satellite]]\nposition = 130\nname = \"B\"\ndiseqc_port = \"A\"\n", "shares switch port 0"},
  };
  // Any case that parses without throwing is reported as a failure; one that throws must name its
  // reason in what().
  for (const Case& c : cases) {
    try {
      parseDish(c.text, "/d/dish.toml");
      ADD_FAILURE() << c.what << " was accepted";
    } catch (const ScenarioError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.what << ": " << e.what();
    }
  }
  // The same text is a scenario's, and a scenario without lists is refused there.
  EXPECT_THROW(parseScenario(sat, "/d/s.toml"), ScenarioError);
  // The lone satellite with no list, which parseScenario refuses, is a complete dish.
  EXPECT_NO_THROW(parseDish(sat, "/d/dish.toml"));
}
