// Benchmark over every satellite list of Debian's dtv-scan-tables: each list is loaded as a
// one-satellite box (scrutafasci-emu scan --satellite-list NAME) and scanned with the standard
// search over the whole band its LNB receives, on both polarisations (both hands on a circular
// satellite). A C-band box is refused by scan (exit 2) before the scan. Prints a table by LNB
// and polarisation kind, the lists still refused with their reasons, and writes a CSV row per scan.
//
//   cmake --build build --target satellite_lists && build/bench/satellite_lists
//       [--only TEXT] [--every N] [--out DIR] [--emu PATH] [--folder DIR]
//
// --only keeps the lists whose name holds TEXT; --every N keeps every N-th list (a subset to check).
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include <emulator/scenario/dtv_scan_tables.h>
#include <emulator/scenario/error.h>

#include "bench/child_process.h"

namespace fs = std::filesystem;

namespace {

// Returns the last non-empty line, or an empty string when the file is missing or empty. Its
// callers use it to quote the reason a child printed before exiting.
std::string lastLine(const std::string& path) {
  std::ifstream f(path);
  std::string line, last;
  while (std::getline(f, line))
    if (!line.empty()) last = line;
  return last;
}

// Counters for one LNB and polarisation group. lists counts every name, loaded counts those that
// loaded, and scans counts the non-C-band runs, two per loaded list.
struct Group {
  int lists = 0, loaded = 0, scans = 0, finished = 0, lockable = 0, found = 0, falseHandOvers = 0, refusedByScan = 0;
  double wallS = 0;
};

// The key is the LNB name followed by ", circular" or ", linear". Because groups is a std::map,
// the printed rows come out in alphabetical order.
std::string groupOf(const emu::Satellite& sat) {
  std::string kind = emu::lnbName(sat.lnb);
  return kind + (sat.polarisation_kind == emu::PolarisationKind::Circular ? ", circular" : ", linear");
}

void printGroup(const std::string& name, const Group& g) {
  // A group with nothing lockable reads as 100% recall. For example, 9 found of 12 lockable prints
  // 75.0%.
  double recall = g.lockable ? 100.0 * g.found / g.lockable : 100.0;
  std::printf("%-30s %6d %7d %6d %9d %9d %6d %7.1f%% %6d %8.1f\n", name.c_str(), g.lists, g.loaded, g.scans, g.finished,
              g.lockable, g.found, recall, g.falseHandOvers, g.wallS);
}

}  // namespace

int main(int argc, char** argv) {
  std::string emu = SCRUTA_EMU_PATH, out = "bench-out/satellite-lists", folder = emu::dtvScanTablesFolder(), only;
  int every = 1;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // The lambda consumes the next argument by advancing i, and exits with status 2 when the
    // option is the last argument.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "satellite_lists: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--emu") emu = value();
    else if (a == "--out") out = value();
    else if (a == "--folder") folder = value();
    else if (a == "--only") only = value();
    else if (a == "--every") every = std::max(1, std::atoi(value().c_str()));
    else {
      std::fprintf(stderr, "satellite_lists: unknown option %s (--only --every --out --emu --folder)\n", a.c_str());
      return 2;
    }
  }
  // The children launched by runChild inherit this environment through fork and execv.
  setenv("SCRUTA_DVB_S_TABLES", folder.c_str(), 1);   // the emulator reads the same folder
  std::vector<std::string> names;
  int index = 0;
  for (const auto& n : emu::dtvScanTablesNames(folder))
    if (n.find(only) != std::string::npos && index++ % every == 0) names.push_back(n);
  if (names.empty()) {
    std::fprintf(stderr, "satellite_lists: no list in %s%s\n", folder.c_str(),
                 only.empty() ? " (install dtv-scan-tables)" : (" holds '" + only + "'").c_str());
    return 2;
  }
  // The output folder must exist before children write their logs and reports into it.
  fs::create_directories(out);
  std::ofstream csv(out + "/satellite_lists.csv", std::ios::trunc);
  csv << "list,position,lnb,polarisation_kind,pol,exit_status,outcome,in_range,lockable,found,false_handovers,wall_s\n";

  std::map<std::string, Group> groups;
  std::vector<std::pair<std::string, std::string>> refused;   // list, reason
  auto t0 = std::chrono::steady_clock::now();
  for (const std::string& name : names) {
    emu::Scenario sc;
    try {
      sc = emu::satelliteListScenario(name);
    } catch (const emu::ScenarioError& e) {
      // Lists that fail to load share one pseudo-group: they count under lists but not under
      // loaded.
      Group& g = groups["(refused at load)"];
      ++g.lists;
      refused.emplace_back(name, e.what());
      continue;
    }
    // Only the scenario's first satellite is used for grouping and for the CSV columns.
    const emu::Satellite& sat = sc.satellites.front();
    Group& g = groups[groupOf(sat)];
    ++g.lists;
    ++g.loaded;
    bool cband = sat.lnb.kind == emu::LnbKind::CBand;
    // Each list gets an H run and a V run, except that a C-band list stops after H.
    for (const char* pol : {"H", "V"}) {
      std::string tag = name + "-" + pol;
      std::string report = out + "/" + tag + ".json", log = out + "/" + tag + ".log", root = out + "/root";
      // Removing the old report keeps a stale one from being read as this run's result. The single
      // root is shared by all lists and wiped before each run.
      fs::remove(report);
      fs::remove_all(root);
      auto s0 = std::chrono::steady_clock::now();
      int status = bench::runChild({emu, "scan", "--quiet", "--root", root, "--satellite-list", name, "--pol", pol,
                             "--report", report},
                            log).status;
      double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - s0).count();
      g.wallS += wall;
      std::string outcome;
      int inRange = 0, lockable = 0, found = 0, falses = 0;
      // A C-band run is always listed as refused, but only exit 2 counts toward refusedByScan. It
      // adds no scan and writes a CSV row with zero counts.
      if (cband) {
        // Refused before the scan: one attempt is enough to see the reason.
        if (status == 2) ++g.refusedByScan;
        refused.emplace_back(name, "scan (exit " + std::to_string(status) + "): " + lastLine(log));
        csv << name << ',' << sat.orbital_position << ",\"" << emu::lnbName(sat.lnb) << "\","
            << emu::polarisationKindName(sat.polarisation_kind) << ',' << pol << ',' << status << ",refused,0,0,0,0,"
            << wall << '\n';
        break;
      }
      // The scan is counted before its report is read, so a run with a missing report still counts
      // as unfinished.
      ++g.scans;
      // A missing or unreadable report makes parse throw, and the outcome then quotes the log's
      // last line. Missing count fields read as 0.
      try {
        std::ifstream f(report);
        auto j = nlohmann::json::parse(f);
        outcome = j.value("outcome", "");
        const auto& counts = j["truth"]["counts"];
        inRange = counts.value("in_range", 0);
        lockable = counts.value("lockable", 0);
        found = counts.value("found_lockable", 0);
        falses = counts.value("false_handovers", 0);
      } catch (const std::exception&) {
        outcome = "no report: " + lastLine(log);
      }
      // A scan counts as finished only with exit 0 and the outcome "finished". Any other result is
      // listed with its exit status.
      if (status == 0 && outcome == "finished") ++g.finished;
      else refused.emplace_back(name, std::string(pol) + " scan (exit " + std::to_string(status) + "): " + outcome);
      g.lockable += lockable;
      g.found += found;
      g.falseHandOvers += falses;
      // A line is printed for each scan that missed a lockable carrier or made a false hand-over.
      if (found < lockable || falses > 0)
        std::printf("%s %s: %d of %d lockable found, %d false hand-overs\n", name.c_str(), pol, found, lockable, falses);
      // The LNB name and the outcome are quoted, so a comma inside them does not split the CSV
      // row.
      csv << name << ',' << sat.orbital_position << ",\"" << emu::lnbName(sat.lnb) << "\","
          << emu::polarisationKindName(sat.polarisation_kind) << ',' << pol << ',' << status << ",\"" << outcome
          << "\"," << inRange << ',' << lockable << ',' << found << ',' << falses << ',' << wall << '\n';
    }
  }
  // Total time also includes loading and report parsing, not only the children.
  double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

  std::printf("\n%-30s %6s %7s %6s %9s %9s %6s %8s %6s %8s\n", "LNB, polarisation", "lists", "loaded", "scans",
              "finished", "lockable", "found", "recall", "false", "wall_s");
  // The totals add up every group, including the one for lists refused at load.
  Group all;
  for (const auto& [name, g] : groups) {
    printGroup(name, g);
    all.lists += g.lists;
    all.loaded += g.loaded;
    all.scans += g.scans;
    all.finished += g.finished;
    all.lockable += g.lockable;
    all.found += g.found;
    all.falseHandOvers += g.falseHandOvers;
    all.refusedByScan += g.refusedByScan;
    all.wallS += g.wallS;
  }
  printGroup("all", all);
  std::printf("\nwall time of the whole run: %.1f s; C-band lists refused by scan with exit 2: %d\n", total,
              all.refusedByScan);
  if (!refused.empty()) {
    std::printf("\nrefused (%zu):\n", refused.size());
    for (const auto& [name, why] : refused) std::printf("  %s: %s\n", name.c_str(), why.c_str());
  }
  std::printf("\nCSV: %s/satellite_lists.csv\n", out.c_str());
  // The exit status is 1 for any unfinished scan, any missed lockable carrier or any false
  // hand-over. Load and C-band refusals add no scans, so they do not affect it.
  bool ok = all.finished == all.scans && all.found == all.lockable && all.falseHandOvers == 0;
  return ok ? 0 : 1;
}
