// --tuner from end to end, by composition (scrutafasci-emu attach -- scrutafasci-emu scan
// --tuner 0): the emulator's bridge drives the v5 face (the preloaded library answering
// /dev/dvb/adapter0 from the same scenario), and hands
// over what the plug-in's own emulated devices hand over, with the same services.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include "app/emu_process.h"
#include "emulator/scenario/loader.h"

namespace {

// The composition preloads the v5 face ahead of everything, a sanitizer's runtime included,
// which the sanitizers refuse: these run in the plain build. The bridge itself is checked
// under the sanitizers by tests/bridge.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SKIP_IF_SANITIZED() GTEST_SKIP() << "the v5 face cannot be preloaded ahead of a sanitizer's runtime"
#elif defined(SCRUTA_CROSS_BUILD)
// Under qemu-user the composition is two emulated processes tuning at wall-clock tempo:
// minutes a scan, and the preload crosses an x86 shell. The bridge's translation tables
// still run there (tests/bridge).
#define SKIP_IF_SANITIZED() GTEST_SKIP() << "the --tuner composition runs on the build machine's processor only"
#else
#define SKIP_IF_SANITIZED() (void)0
#endif

struct Search {
  const char* name;
  std::vector<std::string> args;
  int from, to;                 // MHz, horizontal, 19.2E
  const char* knownRates;       // the known-rate file before the scan, "" for none
};

void PrintTo(const Search& s, std::ostream* os) { *os << s.name; }

// One hand-over as compared: its services as "N|class|name|provider", sorted.
struct Found {
  double khz = 0, ksps = 0;
  std::vector<std::string> services;
};

std::vector<Found> handOvers(const nlohmann::json& j) {
  std::vector<Found> out;
  for (const auto& h : j["handed_over"]) {
    Found f;
    f.khz = h["freq_khz"].get<double>();
    f.ksps = h["sr_ksps"].get<double>();
    for (const auto& s : h["services"])
      f.services.push_back(std::string(s["new"].get<bool>() ? "N" : "O") + "|" + s["class"].get<std::string>() +
                           "|" + s["name"].get<std::string>() + "|" + s["provider"].get<std::string>());
    std::sort(f.services.begin(), f.services.end());
    out.push_back(std::move(f));
  }
  return out;
}

// The co-polar (horizontal) carrier of the lists whose occupied band holds khz.
const emu::Carrier* nearestCarrier(const emu::Satellite& sat, double khz) {
  const emu::Carrier* best = nullptr;
  for (const emu::Carrier& c : sat.carriers) {
    if (c.polarisation != emu::Polarisation::Horizontal) continue;
    double d = std::fabs(c.frequency_khz - khz);
    if (d <= c.symbol_rate / 2000.0 && (!best || d < std::fabs(best->frequency_khz - khz))) best = &c;
  }
  return best;
}

struct ScanRun {
  apptest::EmuRun emu;
  nlohmann::json report;
  std::string log;   // the found-channel log
};

ScanRun scan(const Search& s, const std::string& home, bool tuner, const std::vector<std::string>& v5faults = {}) {
  const std::string root = home + "/root", plugins = root + "/var/tuxbox/plugins", report = home + "/r.json";
  for (const std::string& d : {home, root, root + "/var", root + "/var/tuxbox", plugins}) mkdir(d.c_str(), 0755);
  if (*s.knownRates) apptest::writeFile(plugins + "/scrutafasci.sr", s.knownRates);
  const std::string scenario = emu::builtinScenarioPath();
  std::vector<std::string> args;
  if (tuner) {
    // attach preloads the v5 face into the emulator, whose own seam is still found first
    // and passes /dev/dvb/adapter0 on to it.
    args = {"attach", "--scenario", scenario};
    for (const auto& f : v5faults) args.insert(args.end(), {"--fault", f});
    args.insert(args.end(), {"--", SCRUTA_EMU_PATH});
  }
  args.insert(args.end(), {"scan", "--root", root, "--quiet", "--report", report, "--from", std::to_string(s.from),
                           "--to", std::to_string(s.to), "--max-wall-time", "280", "--scenario", scenario});
  args.insert(args.end(), s.args.begin(), s.args.end());
  if (tuner) args.insert(args.end(), {"--tuner", "0"});
  ScanRun r;
  r.emu = apptest::runEmu(args, home, 300);
  struct stat st;
  if (stat(report.c_str(), &st) == 0) r.report = nlohmann::json::parse(apptest::readFile(report));
  r.log = apptest::readFile(plugins + "/scrutafasci.scan");
  return r;
}

class TunerEndToEnd : public ::testing::TestWithParam<Search> {};

// Same carriers (the hand-over may sit elsewhere within the carrier's capture range, the
// readings' scale being another), same rates, same services with the same new flags.
TEST_P(TunerEndToEnd, HandsOverWhatTheEmulatedDevicesHandOver) {
  SKIP_IF_SANITIZED();
  const Search& s = GetParam();
  const std::string home = apptest::makeTempDir("tuner");
  ScanRun direct = scan(s, home + "/direct", false);
  ScanRun bridged = scan(s, home + "/bridged", true);
  ASSERT_EQ(direct.emu.status, 0) << direct.emu.out << direct.emu.err;
  ASSERT_EQ(bridged.emu.status, 0) << bridged.emu.out << bridged.emu.err;
  EXPECT_EQ(bridged.report["outcome"], "finished");
  std::vector<Found> a = handOvers(direct.report), b = handOvers(bridged.report);
  std::printf("%-9s %d-%d MHz: direct %zu hand-overs (wall %.1f s), --tuner %zu (wall %.1f s)\n", s.name, s.from,
              s.to, a.size(), direct.report["wall_time_s"].get<double>(), b.size(),
              bridged.report["wall_time_s"].get<double>());
  ASSERT_FALSE(a.empty()) << s.name << ": the stretch holds nothing to find";
  ASSERT_EQ(a.size(), b.size()) << bridged.emu.out;
  const emu::Scenario sc = emu::loadScenario(emu::builtinScenarioPath());
  const emu::Satellite* sat = sc.satelliteAt(192);
  ASSERT_NE(sat, nullptr);
  for (size_t i = 0; i < a.size(); ++i) {
    const emu::Carrier* ca = nearestCarrier(*sat, a[i].khz);
    const emu::Carrier* cb = nearestCarrier(*sat, b[i].khz);
    std::printf("  %9.0f kHz %6.0f kS/s %3zu services | %9.0f kHz %6.0f kS/s %3zu services | carrier %u kHz\n",
                a[i].khz, a[i].ksps, a[i].services.size(), b[i].khz, b[i].ksps, b[i].services.size(),
                ca ? ca->frequency_khz : 0);
    // The same carrier; where in its band the plug-in handed it over follows the readings.
    ASSERT_NE(ca, nullptr) << i;
    EXPECT_EQ(ca, cb) << i;
    // The rate at which it locked: within the v5 demodulator's timing tolerance.
    EXPECT_LE(std::fabs(a[i].ksps - b[i].ksps), 0.005 * a[i].ksps) << i;
    EXPECT_EQ(a[i].services, b[i].services) << i;
  }
  EXPECT_EQ(direct.log.size(), bridged.log.size());
  apptest::removeTree(home);
}

INSTANTIATE_TEST_SUITE_P(
    Searches, TunerEndToEnd,
    ::testing::Values(Search{"standard", {"--search", "standard"}, 11700, 11800, ""},
                      Search{"bySR", {"--search", "sr"}, 11780, 11860, "22000\n27500\n"},
                      Search{"byAGC", {"--search", "agc", "--sr-from", "20000", "--sr-to", "24000"}, 12530, 12590,
                             ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The plug-in's files after a scan: every line of the known-rate file a rate, every line of
// the found-channel log "[N|O<class>] name | provider".
void expectFilesWhole(const std::string& home) {
  const std::string plugins = home + "/root/var/tuxbox/plugins/";
  std::string rates = apptest::readFile(plugins + "scrutafasci.sr");
  for (size_t at = 0, end; (end = rates.find('\n', at)) != std::string::npos; at = end + 1)
    EXPECT_GT(std::atoi(rates.c_str() + at), 0) << rates;
  EXPECT_TRUE(rates.empty() || rates.back() == '\n') << rates;
  std::string log = apptest::readFile(plugins + "scrutafasci.scan");
  for (size_t at = 0, end; (end = log.find('\n', at)) != std::string::npos; at = end + 1) {
    std::string line = log.substr(at, end - at);
    EXPECT_TRUE(line.size() > 4 && line[0] == '[' && (line[1] == 'N' || line[1] == 'O') &&
                line.find(" | ") != std::string::npos)
        << line;
  }
  EXPECT_TRUE(log.empty() || log.back() == '\n');
}

size_t lines(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

const Search kShort{"standard", {"--search", "standard"}, 11700, 11800, ""};

// A frontend another program holds: one line, status 7, before the plug-in runs.
TEST(TunerFaults, BusyAdapterIsRefusedBeforeThePluginStarts) {
  SKIP_IF_SANITIZED();
  const std::string home = apptest::makeTempDir("tuner-busy");
  ScanRun r = scan(kShort, home, true, {"open:/dev/dvb/adapter0/frontend0=EBUSY"});
  EXPECT_EQ(r.emu.status, 7) << r.emu.out << r.emu.err;
  EXPECT_EQ(lines(r.emu.err), 1u) << r.emu.err;
  EXPECT_NE(r.emu.err.find("adapter 0 (/dev/dvb/adapter0/frontend0): busy"), std::string::npos) << r.emu.err;
  EXPECT_TRUE(r.log.empty());
  EXPECT_TRUE(r.report.is_null());
  apptest::removeTree(home);
}

// The USB tuner pulled in the middle: the scan ends as with a failing device, status 7.
TEST(TunerFaults, AdapterGoneMidScanEndsTheScanWithItsFilesWhole) {
  SKIP_IF_SANITIZED();
  const std::string home = apptest::makeTempDir("tuner-gone");
  ScanRun r = scan(kShort, home, true, {"request:FE_READ_STATUS@2500x0=ENODEV"});
  EXPECT_EQ(r.emu.status, 7) << r.emu.out << r.emu.err;
  EXPECT_NE(r.emu.err.find("adapter 0 went away during the scan (ENODEV)"), std::string::npos) << r.emu.err;
  ASSERT_FALSE(r.report.is_null());
  EXPECT_EQ(r.report["outcome"], "finished");
  EXPECT_LE(r.report["handed_over"].size(), 3u);
  expectFilesWhole(home);
  apptest::removeTree(home);
}

// Without statistics the legacy reads serve; without those too the readings are 0. The scan
// runs to its end either way.
TEST(TunerFaults, ADriverWithoutStatisticsStillScans) {
  SKIP_IF_SANITIZED();
  const std::string noProperties = "request:FE_GET_PROPERTY@1x0=EOPNOTSUPP";
  const std::vector<std::string> noLegacy = {noProperties, "request:FE_READ_SNR@1x0=EOPNOTSUPP",
                                             "request:FE_READ_SIGNAL_STRENGTH@1x0=EOPNOTSUPP",
                                             "request:FE_READ_BER@1x0=EOPNOTSUPP"};
  struct Case { const char* name; std::vector<std::string> faults; const char* says; };
  const Case cases[] = {{"legacy", {noProperties}, "SNR from the legacy FE_READ_SNR"},
                        {"nothing", noLegacy, "SNR: no statistics and no FE_READ_SNR: read as 0"}};
  for (const Case& c : cases) {
    const std::string home = apptest::makeTempDir("tuner-nostats");
    ScanRun r = scan(kShort, home, true, c.faults);
    EXPECT_EQ(r.emu.status, 0) << c.name << r.emu.out << r.emu.err;
    ASSERT_FALSE(r.report.is_null()) << c.name;
    EXPECT_EQ(r.report["outcome"], "finished") << c.name;
    std::string debug = apptest::readFile(home + "/root/scrutafasci-emu.log");
    EXPECT_NE(debug.find(c.says), std::string::npos) << c.name;
    EXPECT_NE(debug.find("FE_GET_FRONTEND: the driver gives no tuning back"), std::string::npos) << c.name;
    expectFilesWhole(home);
    apptest::removeTree(home);
  }
}

// Every DiSEqC command failing: the plug-in says so and tunes on; the switch stays on the
// port it is on (Astra's), so the transponders and their services are still found.
TEST(TunerFaults, FailingDiseqcIsLoggedAndTheScanGoesOn) {
  SKIP_IF_SANITIZED();
  const std::string home = apptest::makeTempDir("tuner-diseqc");
  ScanRun r = scan(kShort, home, true, {"request:FE_DISEQC_SEND_MASTER_CMD@1x0=EIO"});
  EXPECT_EQ(r.emu.status, 0) << r.emu.out << r.emu.err;
  ASSERT_FALSE(r.report.is_null());
  EXPECT_EQ(r.report["handed_over"].size(), 3u);
  for (const auto& h : r.report["handed_over"]) EXPECT_FALSE(h["services"].empty()) << h.dump();
  EXPECT_NE(apptest::readFile(home + "/root/scrutafasci-emu.log").find("ERRORE INVIO SEQUENZA DISEQC"),
            std::string::npos);
  expectFilesWhole(home);
  apptest::removeTree(home);
}

}  // namespace
