// Satellites behind each kind of LNB from end to end: the built emulator and plug-in scan a
// small stretch of a single-oscillator circular satellite and of a custom-oscillator one; a
// C-band satellite is refused by scan before the scan and swept by band; real lists of Debian's
// dtv-scan-tables load by name; the exports write the circular hands and the satellite's source.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/emu_process.h"

namespace {

// Four satellites, one per kind; each carries one feed that locks on each supply side.
const char kKinds[] = R"(name = "LNB kinds"
[rf]
seed = 5
lo_error_khz = 0
[[satellite]]
position = -1100
name = "DBS 110W"
diseqc_port = "A"
lnb = "single:11250"
polarisation = "circular"
  [[satellite.feed]]
  frequency_mhz = 12224
  polarisation = "R"
  symbol_rate_ksps = 27500
  esno_db = 12
  services = [ { name = "Right TV", provider = "DBS", type = "T" } ]
  [[satellite.feed]]
  frequency_mhz = 12238
  polarisation = "L"
  symbol_rate_ksps = 27500
  esno_db = 12
  services = [ { name = "Left TV", provider = "DBS", type = "T" } ]
[[satellite]]
position = -1310
name = "C band 131W"
diseqc_port = "B"
lnb = "cband"
  [[satellite.feed]]
  frequency_mhz = 3840
  polarisation = "H"
  symbol_rate_ksps = 27500
  esno_db = 14
  services = [ { name = "C TV", provider = "C", type = "T" } ]
[[satellite]]
position = 70
name = "Custom 7E"
diseqc_port = "C"
lnb = "9750,10750,11800"
  [[satellite.feed]]
  frequency_mhz = 12700
  polarisation = "V"
  symbol_rate_ksps = 27500
  esno_db = 12
  services = [ { name = "Top TV", provider = "X", type = "T" } ]
[[satellite]]
position = -1050
name = "FSS 105W"
diseqc_port = "D"
lnb = { kind = "single", lof_khz = 10750000 }
  [[satellite.feed]]
  frequency_mhz = 11760
  polarisation = "H"
  symbol_rate_ksps = 27500
  esno_db = 12
  services = [ { name = "FSS TV", provider = "X", type = "T" } ]
)";

// One scan of one satellite's stretch: position and pol go to --satellite and --pol, from and to
// bound the stretch in MHz, carrier_khz is where the single lockable feed on that side lies,
// exported_pol is the letter expected before "C" in the export, and service is a name the export
// must hold.
struct ScanCase {
  const char* name;
  const char* position;
  const char* pol;
  const char* from;
  const char* to;
  long carrier_khz;
  const char* exported_pol;   // VDR's letter
  const char* service;
};

// Each instance runs its own emulator in its own temporary home, so the cases share no state.
class LnbKindScan : public testing::TestWithParam<ScanCase> {};

TEST_P(LnbKindScan, ThePlugInFindsTheCarrierOfTheSideItScans) {
  const ScanCase& c = GetParam();
  std::string home = apptest::makeTempDir("lnb");
  std::string scenario = home + "/kinds.toml", report = home + "/r.json", conf = home + "/found.conf";
  apptest::writeFile(scenario, kKinds);
  // --max-wall-time 240 sits below the 300 given to runEmu, so a slow scan stops on its own before
  // the harness limit.
  auto r = apptest::runEmu({"scan", "--root", home + "/root", "--scenario", scenario, "--satellite", c.position,
                            "--pol", c.pol, "--from", c.from, "--to", c.to, "--quiet", "--report", report,
                            "--export", conf, "--max-wall-time", "240"},
                           home, 300);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // Any warning on stderr fails the case, since each stretch lies inside the LNB's reach.
  EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;   // the stretch lies within the LNB's reach
  auto j = nlohmann::json::parse(apptest::readFile(report));
  EXPECT_EQ(j["outcome"], "finished");
  // Each stretch holds one lockable carrier on the scanned side; with recall 1.0 and no false
  // hand-overs, that carrier is found and nothing else is.
  EXPECT_EQ(j["truth"]["counts"]["lockable"], 1) << j["truth"].dump();
  EXPECT_DOUBLE_EQ(j["truth"]["recall"].get<double>(), 1.0) << j["truth"].dump();
  EXPECT_TRUE(j["truth"]["false_handovers"].empty()) << j["truth"].dump();
  bool handed = false;
  // A hand-over within 3000 kHz of the carrier counts: for dbs_right_13V, 12224000 kHz, anything
  // from 12221000 to 12227000 kHz matches.
  for (const auto& h : j["handed_over"]) handed = handed || std::labs(h["freq_khz"].get<long>() - c.carrier_khz) <= 3000;
  EXPECT_TRUE(handed) << j["handed_over"].dump();
  std::string channels = apptest::readFile(conf);
  EXPECT_NE(channels.find(c.service), std::string::npos) << channels;
  // Looks for ":" plus the letter plus "C", so ":RC" for dbs_right_13V and ":VC" for
  // custom_high_band.
  EXPECT_NE(channels.find(std::string(":") + c.exported_pol + "C"), std::string::npos) << channels;
  apptest::removeTree(home);
}

// On the circular satellite --pol V finds the right-hand feed and H the left-hand one, so each
// side sees only its own carrier.
INSTANTIATE_TEST_SUITE_P(
    Kinds, LnbKindScan,
    testing::Values(ScanCase{"dbs_right_13V", "-1100", "V", "12214", "12234", 12224000, "R", "Right TV"},
                    ScanCase{"dbs_left_18V", "-1100", "H", "12228", "12248", 12238000, "L", "Left TV"},
                    ScanCase{"custom_high_band", "70", "V", "12690", "12710", 12700000, "V", "Top TV"},
                    ScanCase{"single_10750", "-1050", "H", "11750", "11770", 11760000, "H", "FSS TV"}),
    [](const testing::TestParamInfo<ScanCase>& i) { return std::string(i.param.name); });

// The C-band satellite is refused by scan but can still be swept by band.
TEST(LnbKinds, ACBandSatelliteIsRefusedByScanAndSweptByBand) {
  std::string home = apptest::makeTempDir("cband");
  std::string scenario = home + "/kinds.toml", csv = home + "/band.csv";
  apptest::writeFile(scenario, kKinds);
  auto r = apptest::runEmu({"scan", "--root", home + "/root", "--scenario", scenario, "--satellite", "-1310",
                            "--quiet", "--report", home + "/r.json"},
                           home, 120);
  // Exit 2 is the refusal; stderr must name both the satellite and the reason.
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_NE(r.err.find("C band 131W"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("C-band"), std::string::npos) << r.err;
  // No "Truth" on stdout shows that no scan ran before the refusal.
  EXPECT_EQ(r.out.find("Truth"), std::string::npos) << r.out;   // no scan ran
  // band sweeps it all the same, over the LNB's reach by default.
  auto b = apptest::runEmu({"band", "--root", home + "/root", "--scenario", scenario, "--satellite", "-1310",
                            "--from", "3800", "--to", "3880", "--sr", "27500", "--csv", csv},
                           home, 120);
  // The band sweep over 3800 to 3880 MHz at 27500 kS/s must write a row at the 3840 MHz feed into
  // the CSV.
  ASSERT_EQ(b.status, 0) << b.out << b.err;
  std::string sweep = apptest::readFile(csv);
  EXPECT_NE(sweep.find("3840"), std::string::npos) << sweep;
  apptest::removeTree(home);
}

// The lists come by name from the packaged tables, with no scenario file written.
TEST(SatelliteLists, RealListsLoadByNameAndScan) {
  std::string home = apptest::makeTempDir("lists");
  // lnb_name is matched as a substring of stdout; the Express entry includes the closing
  // parenthesis and the hand letter, so it also checks that H maps to the left hand.
  struct {
    const char* list;
    const char* pol;
    const char* lnb_name;     // as the scan's start line names it
  } cases[] = {{"Astra-28.2E", "H", "universal"},
               {"Express-AMU1-36.1E", "H", "single 10750 MHz LNB) L,"},   // circular: H is the left hand
               {"PAS-43.0W", "V", "single 11250 MHz"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    std::string report = home + "/" + c.list + ".json";
    auto r = apptest::runEmu({"scan", "--root", home + "/root", "--satellite-list", c.list, "--pol", c.pol,
                              "--quiet", "--report", report, "--max-wall-time", "240"},
                             home, 300);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(c.lnb_name), std::string::npos) << r.out;
    auto j = nlohmann::json::parse(apptest::readFile(report));
    EXPECT_EQ(j["outcome"], "finished");
    // A real list gives no fixed count, so any lockable carrier is enough, and all of them must be
    // found.
    EXPECT_GT(j["truth"]["counts"]["lockable"].get<int>(), 0);
    EXPECT_DOUBLE_EQ(j["truth"]["recall"].get<double>(), 1.0);
    EXPECT_TRUE(j["truth"]["false_handovers"].empty());
  }
  // A C-band list loads, and scan refuses it with exit 2 and its reason.
  auto c = apptest::runEmu({"scan", "--root", home + "/root", "--satellite-list", "AMC-11-131.0W", "--quiet"}, home, 120);
  EXPECT_EQ(c.status, 2) << c.out << c.err;
  EXPECT_NE(c.err.find("C-band"), std::string::npos) << c.err;
  // --lnb overrides the choice: a universal LNB on a DBS list leaves nothing it could scan below 12750 out.
  auto o = apptest::runEmu({"band", "--root", home + "/root", "--satellite-list", "EchoStar-10-110.0W", "--lnb",
                            "universal", "--from", "12260", "--to", "12280", "--csv", home + "/b.csv"},
                           home, 120);
  // Only the exit status is checked: with --lnb universal, band accepts a DBS list over 12260 to
  // 12280 MHz.
  EXPECT_EQ(o.status, 0) << o.out << o.err;
  // A name the package lacks is a scenario error naming it.
  auto u = apptest::runEmu({"scan", "--root", home + "/root", "--satellite-list", "Nowhere-1.0E", "--quiet"}, home, 60);
  // An unknown list name gives exit 3, and stderr names the list.
  EXPECT_EQ(u.status, 3) << u.out << u.err;
  EXPECT_NE(u.err.find("Nowhere-1.0E"), std::string::npos) << u.err;
  // --satellite-list and --scenario exclude each other.
  auto both = apptest::runEmu({"scan", "--satellite-list", "Astra-28.2E", "--scenario", "x.toml"}, home, 60);
  EXPECT_EQ(both.status, 2) << both.err;
  apptest::removeTree(home);
}

TEST(SatelliteLists, TheSatellitesCommandListsThePackage) {
  std::string home = apptest::makeTempDir("sats");
  auto r = apptest::runEmu({"satellites"}, home, 120);
  ASSERT_EQ(r.status, 0) << r.err;
  // Each string must appear somewhere on stdout: list names, a position as tenths of a degree
  // (282), LNB descriptions and the circular marker.
  for (const char* line : {"Astra-28.2E", "282", "universal", "EchoStar-10-110.0W", "single 11250 MHz", "circular",
                           "AMC-11-131.0W", "C band 5150 MHz"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line;
  apptest::removeTree(home);
}

TEST(SatelliteLists, ExportsOfACircularSatelliteWriteTheHandsAndTheSource) {
  std::string home = apptest::makeTempDir("export");
  std::string conf = home + "/found.conf", dvbv5 = home + "/found.channels";
  apptest::writeFile(home + "/kinds.toml", kKinds);
  // The same scan runs once per export file; the checks below show that the .conf file gets
  // VDR-style fields and the .channels file gets dvbv5 keys.
  for (const std::string& out : {conf, dvbv5}) {
    auto r = apptest::runEmu({"scan", "--root", home + "/root", "--scenario", home + "/kinds.toml", "--satellite",
                              "-1100", "--pol", "H", "--from", "12228", "--to", "12248", "--quiet", "--export", out},
                             home, 300);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }
  std::string v = apptest::readFile(conf), d = apptest::readFile(dvbv5);
  // ":LC" is the left hand from --pol H, and ":S110.0W:" is the source for position -1100.
  EXPECT_NE(v.find(":LC"), std::string::npos) << v;
  EXPECT_NE(v.find(":S110.0W:"), std::string::npos) << v;
  // The dvbv5 export spells out the hand and names the DBS LNB.
  EXPECT_NE(d.find("POLARIZATION = LEFT"), std::string::npos) << d;
  EXPECT_NE(d.find("LNB = DBS"), std::string::npos) << d;
  apptest::removeTree(home);
}

}  // namespace
