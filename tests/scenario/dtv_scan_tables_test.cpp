// Satellites from Debian's dtv-scan-tables by file name: the LNB and polarisation kind each
// list asks for, what that LNB cannot receive left out with file, line and reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <emulator/scenario/dtv_scan_tables.h>
#include <emulator/scenario/error.h>
#include <emulator/scenario/loader.h>
#include "temp_files.h"

using namespace emu;

namespace {

// Tests that need the package assert this rather than skip, so a missing package shows up as a
// failure.
bool packageInstalled() { return std::filesystem::is_directory(dtvScanTablesFolder()); }

// Counts the notes that contain part, at most once per note, so a note that mentions two left-out
// entries still counts one.
int count(const std::vector<std::string>& notes, const std::string& part) {
  int n = 0;
  for (const auto& s : notes) n += s.find(part) != std::string::npos;
  return n;
}

// One package list and what loading it by name must give; position is in tenths of a degree, with
// west negative.
struct RealList {
  const char* name;
  int position;
  LnbKind kind;
  uint32_t lof_khz;
  PolarisationKind polarisation;
  size_t carriers;             // transponders of the file within the LNB's reach (repeats once)
  int left_out_by_reach;       // entries outside it, each noted
};

class RealLists : public testing::TestWithParam<RealList> {};

TEST_P(RealLists, LoadWithTheLnbTheyAskFor) {
  ASSERT_TRUE(packageInstalled()) << "Debian's dtv-scan-tables is missing (scripts/setup installs it)";
  const RealList& c = GetParam();
  // The list is named without a folder or a path; the loader finds it in dtvScanTablesFolder().
  Scenario s = satelliteListScenario(c.name);
  ASSERT_EQ(s.satellites.size(), 1u);
  const Satellite& sat = s.satellites[0];
  EXPECT_EQ(sat.name, c.name);
  EXPECT_EQ(sat.orbital_position, c.position);
  EXPECT_EQ(sat.lnb.kind, c.kind) << lnbName(sat.lnb);
  EXPECT_EQ(sat.lnb.lof_low_khz, c.lof_khz) << lnbName(sat.lnb);
  EXPECT_EQ(sat.polarisation_kind, c.polarisation);
  EXPECT_EQ(sat.carriers.size(), c.carriers);
  // Each entry the LNB cannot reach leaves a note with "] outside the ", so the count equals the
  // entries left out for reach.
  EXPECT_EQ(count(s.notes, "] outside the "), c.left_out_by_reach);
  // Whatever was kept must lie inside the frequency range of the LNB that was chosen.
  FrequencyRange reach = reachOf(sat.lnb);
  for (const auto& k : sat.carriers) EXPECT_TRUE(reach.contains(k.frequency_khz)) << k.origin;
}

// Each row pairs a real list with the LNB that chooseLnb should pick for it; Galaxy 16 is the only
// row that leaves entries out.
INSTANTIATE_TEST_SUITE_P(
    Package, RealLists,
    testing::Values(
        RealList{"Astra-28.2E", 282, LnbKind::Universal, 9750000, PolarisationKind::Linear, 83, 0},   // 85, 2 repeats
        RealList{"Anik-F3-119.0W", -1190, LnbKind::Single, 10750000, PolarisationKind::Circular, 62, 0},
        RealList{"EchoStar-10-110.0W", -1100, LnbKind::Single, 11250000, PolarisationKind::Circular, 10, 0},   // 98 sections on 10 frequencies
        RealList{"AMC-15-105.0W", -1050, LnbKind::Single, 10750000, PolarisationKind::Linear, 22, 0},
        RealList{"AMC-11-131.0W", -1310, LnbKind::CBand, 5150000, PolarisationKind::Linear, 11, 0},
        RealList{"Galaxy-16-99.0W", -990, LnbKind::Single, 10750000, PolarisationKind::Linear, 39, 22}),   // 22 C band
    [](const testing::TestParamInfo<RealList>& i) {
      // Test names may hold only letters, digits and '_', so "Astra-28.2E" becomes "Astra_28_2E".
      std::string n;
      for (const char* p = i.param.name; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return n;
    });

TEST(RealLists, EntriesLeftOutNameFileLineAndReason) {
  ASSERT_TRUE(packageInstalled());
  // Galaxy 16 carries C and Ku band: a Ku LNB leaves the C-band entries out, one note each.
  Scenario s = satelliteListScenario("Galaxy-16-99.0W");
  std::string file = dtvScanTablesFolder() + "/Galaxy-16-99.0W:";
  int c_band = 0;
  for (const auto& n : s.notes)
    if (n.find("] outside the 11700-12900 MHz a single 10750 MHz LNB receives") != std::string::npos) {
      // A note is indented by two spaces before the path, so the path must start at offset 2.
      EXPECT_EQ(n.find("  " + file), 0u) << n;
      ++c_band;
    }
  EXPECT_EQ(c_band, 22);
  EXPECT_EQ(count(s.notes, file + "4: left out: [channel 3793000] outside the"), 1);
  // --lnb cband takes those instead, and leaves the Ku entries out.
  Scenario c = satelliteListScenario("Galaxy-16-99.0W", "cband");
  EXPECT_EQ(c.satellites[0].lnb.kind, LnbKind::CBand);
  EXPECT_EQ(static_cast<int>(c.satellites[0].carriers.size()), 21);   // 22, one within 2 MHz of another
  EXPECT_EQ(count(c.notes, "] outside the 3000-4200 MHz a C band 5150 MHz LNB receives"), 39);
  // Below 4200001 kHz means at most 4200 MHz, the top of the C-band reach named in the notes.
  for (const auto& k : c.satellites[0].carriers) EXPECT_LT(k.frequency_khz, 4200001u) << k.origin;
}

// If a forced LNB reaches none of the entries, the load throws, and the single-line message names
// the list, the failure and the reach.
TEST(RealLists, AListTheLnbCannotUseIsRefusedInOneLine) {
  ASSERT_TRUE(packageInstalled());
  try {
    satelliteListScenario("Astra-28.2E", "cband");
    FAIL() << "a C-band LNB received a Ku list";
  } catch (const ScenarioError& e) {
    std::string what = e.what();
    EXPECT_NE(what.find("Astra-28.2E"), std::string::npos) << what;
    EXPECT_NE(what.find("no transponders could be used"), std::string::npos) << what;
    EXPECT_NE(what.find("outside the 3000-4200 MHz a C band 5150 MHz LNB receives"), std::string::npos) << what;
    EXPECT_EQ(what.find('\n'), std::string::npos) << what;
  }
}

// The name is matched exactly: a different case only earns a suggestion, and an empty name, a
// relative path or an unknown name each throw.
TEST(RealLists, AnUnknownNameOffersTheNearOne) {
  ASSERT_TRUE(packageInstalled());
  try {
    satelliteListScenario("astra 28.2e");
    FAIL();
  } catch (const ScenarioError& e) {
    EXPECT_NE(std::string(e.what()).find("did you mean Astra-28.2E?"), std::string::npos) << e.what();
  }
  for (const char* bad : {"", "../dvb-s/Astra-28.2E", "Nowhere-1.0E"}) EXPECT_THROW(satelliteListScenario(bad), ScenarioError) << bad;
}

// The position comes from the end of the name, as degrees with one decimal and E or W, in tenths
// with west negative: "Thor-5-6-0.8W" gives -8. More than 180 degrees, or any other letter, gives
// no position.
TEST(SatelliteNames, GiveTheOrbitalPosition) {
  struct {
    const char* name;
    std::optional<int> position;
  } cases[] = {{"Astra-28.2E", 282},      {"Anik-F3-119.0W", -1190}, {"Hispasat-30.0W", -300},
               {"Thor-5-6-0.8W", -8}, {"Eutelsat5_5.0W", -50},     {"Amos-4.0W", -40},        {"Express-AM7-40.0E", 400},
               {"NoPosition", std::nullopt}, {"Sat-181.0E", std::nullopt}, {"Sat-12.0N", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(orbitalPositionOfName(c.name), c.position) << c.name;
}

// The pick depends on the bands of the entries, on whether they are circular, and on where the
// satellite sits: the same high-band Ku list gets a universal LNB at 192 but a single one at
// -1010.
TEST(ChooseLnb, FollowsFrequenciesPolarisationAndPosition) {
  // Builds entries from MHz and a flag for circular polarisation, turning the MHz into kHz.
  auto entries = [](std::initializer_list<std::pair<uint32_t, bool>> l) {
    std::vector<SurveyedEntry> v;
    for (auto [f, circ] : l) v.push_back({f * 1000, circ});
    return v;
  };
  struct {
    const char* what;
    std::vector<SurveyedEntry> list;
    int position;
    LnbKind kind;
    uint32_t lof_khz;
    PolarisationKind pol;
  } cases[] = {
      {"both Ku bands", entries({{10744, false}, {12640, false}}), 192, LnbKind::Universal, 9750000, PolarisationKind::Linear},
      {"high band in Europe", entries({{11720, false}, {12640, false}}), 192, LnbKind::Universal, 9750000, PolarisationKind::Linear},
      {"high band in America", entries({{11720, false}, {12100, false}}), -1010, LnbKind::Single, 10750000, PolarisationKind::Linear},
      {"DBS circular", entries({{12224, true}, {12676, true}}), -1100, LnbKind::Single, 11250000, PolarisationKind::Circular},
      {"circular east", entries({{11727, true}, {12475, true}}), 360, LnbKind::Single, 10750000, PolarisationKind::Circular},
      {"C band only", entries({{3840, false}, {4100, true}, {4180, false}}), -1310, LnbKind::CBand, 5150000, PolarisationKind::Linear},
      {"C circular", entries({{3840, true}, {4100, true}}), 200, LnbKind::CBand, 5150000, PolarisationKind::Circular},
      {"C and Ku: Ku", entries({{3840, true}, {3900, true}, {3960, true}, {11000, false}}), 600, LnbKind::Universal, 9750000, PolarisationKind::Linear},
      {"extended C band", entries({{4506, false}, {4545, false}, {3900, false}}), -650, LnbKind::CBand, 5750000, PolarisationKind::Linear},
      {"nothing receivable", entries({{21000, true}}), 90, LnbKind::Universal, 9750000, PolarisationKind::Linear},
      {"nothing receivable west", entries({{21000, false}, {4900, false}}), -1250, LnbKind::Universal, 9750000, PolarisationKind::Linear},
  };
  // When nothing in the list can be received, the two last cases expect a universal LNB and linear
  // polarisation.
  for (const auto& c : cases) {
    LnbChoice ch = chooseLnb(c.list, c.position);
    EXPECT_EQ(ch.lnb.kind, c.kind) << c.what << ": " << lnbName(ch.lnb);
    EXPECT_EQ(ch.lnb.lof_low_khz, c.lof_khz) << c.what << ": " << lnbName(ch.lnb);
    EXPECT_EQ(ch.polarisation, c.pol) << c.what;
  }
}

// The scenario keys: an LNB by name or table, the polarisation kind, a package list by name.
TEST(ScenarioKeys, CircularSatelliteOnASingleLnb) {
  // A and B are circular, C is linear, and D at 11900 MHz lies below the 12200 MHz that a single
  // 11250 MHz LNB reaches.
  TempDir dir;
  dir.write("c.dvbv5",
            "[A]\n\tDELIVERY_SYSTEM = DVBS\n\tFREQUENCY = 12224000\n\tPOLARIZATION = RIGHT\n\tSYMBOL_RATE = 20000000\n"
            "[B]\n\tDELIVERY_SYSTEM = DVBS\n\tFREQUENCY = 12238000\n\tPOLARIZATION = LEFT\n\tSYMBOL_RATE = 20000000\n"
            "[C]\n\tDELIVERY_SYSTEM = DVBS\n\tFREQUENCY = 12300000\n\tPOLARIZATION = HORIZONTAL\n\tSYMBOL_RATE = 20000000\n"
            "[D]\n\tDELIVERY_SYSTEM = DVBS\n\tFREQUENCY = 11900000\n\tPOLARIZATION = LEFT\n\tSYMBOL_RATE = 20000000\n");
  // The LNB and polarisation are forced by keys, and a feed adds one more carrier beside the list.
  std::string path = dir.write("s.toml", R"(
[[satellite]]
position = -1100
name = "EchoStar"
diseqc_port = 0
lnb = "single:11250"
polarisation = "circular"
  [[satellite.list]]
  file = "c.dvbv5"
  [[satellite.feed]]
  frequency_mhz = 12500
  polarisation = "L"
  symbol_rate_ksps = 3000
)");
  Scenario s = loadScenario(path);
  const Satellite& sat = s.satellites[0];
  EXPECT_EQ(sat.lnb.kind, LnbKind::Single);
  EXPECT_EQ(sat.lnb.lof_low_khz, 11250000u);
  EXPECT_EQ(sat.polarisation_kind, PolarisationKind::Circular);
  // The 3 carriers are A, B and the feed; C and D are left out with notes.
  ASSERT_EQ(sat.carriers.size(), 3u);
  // On a circular satellite, right-hand entries are found as Vertical and left-hand entries as
  // Horizontal.
  const Carrier* right = sat.find(12224000, Polarisation::Vertical, 0);
  const Carrier* left = sat.find(12238000, Polarisation::Horizontal, 0);
  EXPECT_TRUE(right && left);
  EXPECT_TRUE(sat.find(12500000, Polarisation::Horizontal, 0));   // the feed, left hand
  std::string list = dir.path() + "/c.dvbv5";
  EXPECT_EQ(count(s.notes, list + ":11: left out: [C] linear polarisation on a circular satellite"), 1);
  EXPECT_EQ(count(s.notes, list + ":16: left out: [D] outside the 12200-13400 MHz a single 11250 MHz LNB receives"), 1);
}

// Each case puts its keys between the satellite keys and the list table; a.scan holds one entry at
// 12539 MHz, which a C-band LNB cannot reach.
TEST(ScenarioKeys, BadLnbAndPolarisationAreRefusedWithTheirLine) {
  TempDir dir;
  dir.write("a.scan", "S 12539000 H 27500000 3/4\n");
  struct {
    const char* keys;
    const char* reason;
  } cases[] = {
      {"lnb = \"dual\"", "lnb: 'dual' is none of"},
      {"lnb = { kind = \"single\", lof_low_khz = 10750000 }", "a single LNB has one oscillator"},
      {"lnb = { kind = \"quad\" }", "'quad' is none of universal, single, cband, custom"},
      {"lnb = { lof_low_khz = 10600000, lof_high_khz = 9750000 }", "lies above lof_high_khz"},
      {"polarisation = \"elliptic\"", "neither \"linear\" nor \"circular\""},
      {"lnb = \"cband\"", "no transponders could be used"},
      {"satellite_list = \"Nowhere-1.0E\"", "no satellite list 'Nowhere-1.0E'"},
  };
  for (const auto& c : cases) {
    // The same s.toml is written again for each case, so every load sees only that case's keys.
    std::string path = dir.write("s.toml", std::string("[[satellite]]\nposition = 100\nname = \"X\"\ndiseqc_port = 0\n") +
                                               c.keys + "\n  [[satellite.list]]\n  file = \"a.scan\"\n");
    try {
      loadScenario(path);
      ADD_FAILURE() << c.keys << " was accepted";
    } catch (const ScenarioError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.keys << " -> " << e.what();
    }
  }
}

// With satellite_list, the package file supplies the position, the name and the LNB; keys given
// beside it, such as name or lnb, override them.
TEST(ScenarioKeys, APackageListByNameInAScenario) {
  ASSERT_TRUE(packageInstalled());
  TempDir dir;
  std::string path = dir.write("s.toml", R"(
[[satellite]]
satellite_list = "EchoStar-10-110.0W"
diseqc_port = "B"

[[satellite]]
satellite_list = "Astra-28.2E"
name = "Astra 2"
diseqc_port = "A"
lnb = { kind = "universal" }
)");
  Scenario s = loadScenario(path);
  ASSERT_EQ(s.satellites.size(), 2u);
  EXPECT_EQ(s.satellites[0].orbital_position, -1100);
  // "B" is port 1 and "A" is port 0, so the two satellites do not share a port.
  EXPECT_EQ(s.satellites[0].diseqc_port, 1);
  // No lnb key is given, so the LNB is picked from the EchoStar list: a single 11250 MHz LNB with
  // circular polarisation, as in its RealList row.
  EXPECT_EQ(s.satellites[0].lnb.lof_low_khz, 11250000u);
  EXPECT_EQ(s.satellites[0].polarisation_kind, PolarisationKind::Circular);
  EXPECT_EQ(s.satellites[1].name, "Astra 2");
  EXPECT_EQ(s.satellites[1].orbital_position, 282);
  EXPECT_FALSE(s.satellites[1].carriers.empty());
}

}  // namespace
