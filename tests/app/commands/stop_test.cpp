// A person stops a long scan: Ctrl-C, the wall-time bound or the box-time bound, in
// each search. The scan must end well before the end of the band (not run on to it),
// add nothing to the skip list, and leave its partial table and report.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sys/stat.h>

#include "app/emu_process.h"

namespace {

struct Search {
  const char* name;
  std::vector<std::string> args;
  // For Ctrl-C and the wall-time bound: a search over in a fraction of a second at full
  // speed runs paced (--realtime), so that there is a scan to stop.
  std::vector<std::string> paced;
  const char* ctrlCWhen;   // Ctrl-C once standard output holds this (the first progress line)
};

// Each search over the whole band: several hundred seconds of box time at the least,
// and seconds of wall time where the wall-time bound or Ctrl-C is to stop it.
const Search kSearches[] = {
    // 431 rates a frequency: some 25 s of wall time for the band at full speed.
    {"standard", {"--search", "standard", "--sr-from", "2000", "--sr-to", "45000", "--sr-step", "100"}, {},
     "\nscan:"},
    {"sr", {"--search", "sr"}, {"--realtime"}, "\nscan:"},
    {"agc", {"--search", "agc", "--sr-from", "2000", "--sr-to", "30000"}, {}, "\nscan:"},
};

struct Way {
  const char* name;
  std::vector<std::string> args;
  int status;
  const char* outcome;   // a part of the report's outcome
};

const Way kWays[] = {
    {"ctrl-c", {}, 130, "interrupted"},
    {"wall", {"--max-wall-time", "0.5"}, 5, "s of wall time"},
    {"box", {"--max-box-time", "300"}, 5, "300 s of box time"},
};

int skipEntries(const std::string& file) {
  std::ifstream in(file);
  std::string line;
  int n = 0;
  while (std::getline(in, line))
    if (std::regex_match(line, std::regex("[0-9]+ [HV]"))) ++n;
  return n;
}

TEST(StopAScan, EverySearchStopsWhenAskedWithItsPartialTable) {
  for (const Search& s : kSearches)
    for (const Way& w : kWays) {
      SCOPED_TRACE(std::string(s.name) + " stopped by " + w.name);
      std::string home = apptest::makeTempDir("stop");
      std::string root = home + "/root", report = home + "/r.json";
      mkdir(root.c_str(), 0755);
      mkdir((root + "/var").c_str(), 0755);
      mkdir((root + "/var/tuxbox").c_str(), 0755);
      mkdir((root + "/var/tuxbox/plugins").c_str(), 0755);
      // The search by symbol rate tries the rates earlier scans found.
      apptest::writeFile(root + "/var/tuxbox/plugins/scrutafasci.sr", "27500\n22000\n");
      std::vector<std::string> args = {"scan", "--root", root, "--from", "10700", "--to", "12750",
                                       "--report", report};
      args.insert(args.end(), s.args.begin(), s.args.end());
      args.insert(args.end(), w.args.begin(), w.args.end());
      bool boxBound = std::string(w.name) == "box";
      if (!boxBound) args.insert(args.end(), s.paced.begin(), s.paced.end());
      apptest::EmuRun r = w.status == 130 ? apptest::runEmuSignalled(args, home, 120, s.ctrlCWhen, SIGINT)
                                          : apptest::runEmu(args, home, 120);
      EXPECT_EQ(r.status, w.status) << r.out << r.err;
      EXPECT_NE(r.out.find("Transponders handed over:"), std::string::npos) << r.out;
      auto j = nlohmann::json::parse(apptest::readFile(report));
      EXPECT_NE(j["outcome"].get<std::string>().find(w.outcome), std::string::npos) << j["outcome"];
      // Ended in the band, not at its end: carriers beyond were not reached.
      EXPECT_GT(j["truth"]["missed_by_reason"].value("scan-stopped", 0), 0) << j["truth"]["missed_by_reason"];
      if (boxBound) {
        // One candidate at most past the bound (a by-AGC sweep of the whole rate range
        // takes a few hundred seconds); the whole band takes 400 to 40 000.
        EXPECT_LT(j["box_time_s"].get<double>(), 300 + 600) << j["box_time_s"];
      }
      EXPECT_EQ(skipEntries(root + "/var/tuxbox/plugins/scrutafasci.skip"), 0)
          << apptest::readFile(root + "/var/tuxbox/plugins/scrutafasci.skip");
      apptest::removeTree(home);
    }
}

}  // namespace
