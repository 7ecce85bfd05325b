// The command line's errors, as a user meets them: the built program run as a child.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <regex>

#include "app/emu_process.h"

using apptest::runEmu;

namespace {

// Each test gets a fresh temporary home, and root is a path under it that does not yet exist.
// Tests that pass --root let the run create it, or refuse to.
class Cli : public ::testing::Test {
protected:
  void SetUp() override {
    home = apptest::makeTempDir("cli");
    root = home + "/root";
    // Records whether the machine's own /var/tuxbox exists before the run, so TearDown can fail a
    // test whose run created or removed it.
    realBoxBefore = stat("/var/tuxbox", &st) == 0;
  }
  void TearDown() override {
    struct stat now {};
    // Nothing of the box may reach the machine's own /var/tuxbox.
    EXPECT_EQ(stat("/var/tuxbox", &now) == 0, realBoxBefore);
    // EXPECT_EQ does not abort, so the temporary tree is removed even when the /var/tuxbox check
    // fails.
    apptest::removeTree(home);
  }
  std::string home, root;
  bool realBoxBefore = false;
  struct stat st {};
};

// An empty part always counts as found, because find("") returns 0.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

// Usage errors share one contract: exit status 2, the reason on stderr and nothing at all on
// stdout. The empty argument list is the no-command case.
TEST_F(Cli, BadOptionsAreRefusedWithStatusTwo) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{}, "no command given"},
      {{"scan", "--bogus"}, "unknown option --bogus for 'scan'"},
      {{"scan", "--from", "abc"}, "--from needs a whole number"},
      {{"scan", "--search", "fast"}, "standard, sr or agc"},
      {{"band", "--pol", "L"}, "H or V"},
      {{"launch"}, "unknown command 'launch'"},
  };
  for (const auto& c : cases) {
    auto r = runEmu(c.args, home);
    EXPECT_EQ(r.status, 2) << c.says << "\n" << r.err;
    EXPECT_TRUE(has(r.err, c.says)) << r.err;
    // An empty stdout shows the refusal comes before any output of the command itself.
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
}

TEST_F(Cli, UnknownKeyIsRefusedWithTheKeyList) {
  auto r = runEmu({"run", "--root", root, "--keys", "down ok enter"}, home);
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_TRUE(has(r.err, "unknown key 'enter'")) << r.err;
  // The whole key list must appear as one space-separated run in this order, so a reordered or
  // shortened list fails.
  EXPECT_TRUE(has(r.err, "0 1 2 3 4 5 6 7 8 9 up down left right ok exit red green yellow blue menu")) << r.err;
}

TEST_F(Cli, BadScenarioNamesFileAndReason) {
  std::string bad = home + "/bad.toml";
  // The header "[[satellite]" is never closed and the key has no value, so the file cannot be
  // parsed. The fourth case names a file that does not exist, and both kinds must give status 3.
  apptest::writeFile(bad, "[[satellite]\nname = \n");
  struct Case {
    std::vector<std::string> args;
  } cases[] = {
      {{"scan", "--root", root, "--scenario", bad}},
      {{"band", "--root", root, "--scenario", bad}},
      {{"run", "--root", root, "--scenario", bad, "--keys", "exit"}},
      {{"scan", "--root", root, "--scenario", home + "/missing.toml"}},
  };
  for (const auto& c : cases) {
    auto r = runEmu(c.args, home);
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_TRUE(has(r.err, "bad scenario")) << r.err;
    // Only the home prefix is checked, which is enough to show the message carries the scenario's
    // path.
    EXPECT_TRUE(has(r.err, home)) << "names the file: " << r.err;
  }
}

// A folder given as scenario, with or without a trailing slash, or as dish gets status 3. The
// error must also be exactly one line, so it counts the newlines.
TEST_F(Cli, AFolderNamedAsScenarioOrDishIsSaidToBeAFolder) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"scan", "--root", root, "--scenario", home},
        std::vector<std::string>{"band", "--root", root, "--scenario", home + "/"},
        std::vector<std::string>{"scan", "--root", root, "--tuner", "0", "--dish", home}}) {
    auto r = runEmu(args, home);
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_TRUE(has(r.err, ": it is a folder; name a .toml file")) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

// A box root named on the command line grows no tree of folders: made inside a folder
// that exists, refused with one line otherwise, and nothing is made.
TEST_F(Cli, ABoxRootIsMadeOnlyInsideAFolderThatExists) {
  // Two folders are missing here. The expected message names home/no/such as the missing parent,
  // and the later stat proves home/no was never created.
  std::string deep = home + "/no/such/root";
  auto r = runEmu({"band", "--root", deep, "--from", "10700", "--to", "10701"}, home);
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_EQ(r.err, "scrutafasci-emu: box root " + deep + ": " + home +
                       "/no/such does not exist (a new box root is made only inside a folder that exists)\n");
  struct stat made {};
  EXPECT_NE(stat((home + "/no").c_str(), &made), 0) << "nothing is made";
  // A root whose parent exists is created with var/tuxbox/plugins inside it.
  r = runEmu({"band", "--root", home + "/fresh", "--from", "10700", "--to", "10701"}, home);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(stat((home + "/fresh/var/tuxbox/plugins").c_str(), &made), 0);
}

// Each way a plug-in can fail to load gives status 4 and a message carrying the given path. The
// cases are a missing path, a file that is not an ELF object and a folder.
TEST_F(Cli, PlugInThatDoesNotLoadIsReported) {
  std::string junk = home + "/junk.so";
  apptest::writeFile(junk, "not an ELF object\n");
  struct Case {
    std::string plugin;
    const char* says;
  } cases[] = {
      {home + "/missing.so", "not found"},
      {junk, "failed to load"},
      {home, "is not a file"},
  };
  for (const auto& c : cases) {
    auto r = runEmu({"scan", "--root", root, "--plugin", c.plugin}, home);
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_TRUE(has(r.err, c.says)) << r.err;
    EXPECT_TRUE(has(r.err, c.plugin)) << r.err;
  }
}

// No --scenario is given, so the error's list of satellites comes from the scenario used by
// default, which must include 192.
TEST_F(Cli, UnknownSatelliteListsTheScenariosSatellites) {
  auto r = runEmu({"band", "--root", root, "--satellite", "282", "--from", "10700", "--to", "10710"}, home);
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_TRUE(has(r.err, "no satellite at orbital position 282")) << r.err;
  EXPECT_TRUE(has(r.err, "192")) << r.err;
}

// From 10700 to 10720 in steps of 5 gives five frequencies: 10700, 10705, 10710, 10715 and 10720.
// The CSV therefore holds the header plus five rows, which is six newlines.
TEST_F(Cli, BandPrintsOneLinePerFrequencyAndWritesCsv) {
  std::string csv = home + "/band.csv";
  auto r = runEmu({"band", "--root", root, "--satellite", "192", "--pol", "H", "--from", "10700", "--to", "10720",
                   "--step", "5", "--sr", "27500", "--csv", csv}, home);
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* f : {"10700", "10705", "10710", "10715", "10720"}) EXPECT_TRUE(has(r.out, f)) << r.out;
  std::string text = apptest::readFile(csv);
  EXPECT_EQ(text.rfind("freq_mhz,agc,snr,snr_pct,status,status_bits,lock\n", 0), 0u) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6);
}

// Ctrl-C in a long sweep keeps what was swept: printed, and written to the CSV and plot.
TEST_F(Cli, BandKeepsWhatItSweptOnCtrlC) {
  std::string csv = home + "/band.csv", png = home + "/band.png";
  // Paced: the whole band takes minutes of wall time.
  auto r = apptest::runEmuSignalled({"band", "--root", root, "--realtime", "--from", "10700", "--to", "12750",
                                     "--csv", csv, "--png", png},
                                    home, 60, "\n  10700 ", SIGINT);
  ASSERT_TRUE(r.signalled) << r.out << r.err;
  EXPECT_EQ(r.status, 130) << r.err;
  std::smatch swept;
  ASSERT_TRUE(std::regex_search(r.out, swept, std::regex("# interrupted: swept 10700-([0-9]+) MHz of 10700-12750\n")))
      << r.out;
  // The reported last frequency fixes the CSV's size: one header line plus a row for each MHz from
  // 10700 to last. For example, last = 10703 gives 1 + 4 = 5 newlines.
  int last = std::stoi(swept[1].str());
  EXPECT_GE(last, 10700);
  EXPECT_LT(last, 12750);
  std::string text = apptest::readFile(csv);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + (last - 10700 + 1)) << text;
  EXPECT_NE(text.find("\n" + std::to_string(last) + ","), std::string::npos) << text;
  struct stat plot {};
  EXPECT_EQ(stat(png.c_str(), &plot), 0);
  // No .part file may be left beside the CSV after the interrupted run.
  EXPECT_NE(stat((csv + ".part").c_str(), &plot), 0);
}

// An unwritable output is refused with status 2 before the sweep begins. The message names the
// option and the reason, and no frequency line is printed.
TEST_F(Cli, BandRefusesAnOutputItCannotWriteBeforeItSweeps) {
  std::string dir = home + "/out";
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  struct Case {
    const char* option;
    std::string path;
    const char* says;
  } cases[] = {
      {"--csv", home + "/missing/band.csv", "No such file or directory"},
      {"--png", home + "/missing/band.png", "No such file or directory"},
      {"--csv", dir, "is a folder"},
  };
  for (const auto& c : cases) {
    auto r = runEmu({"band", "--root", root, "--from", "10700", "--to", "10720", c.option, c.path}, home);
    EXPECT_EQ(r.status, 2) << c.path << "\n" << r.err;
    EXPECT_TRUE(has(r.err, c.option)) << r.err;
    EXPECT_TRUE(has(r.err, c.says)) << r.err;
    EXPECT_FALSE(has(r.out, "10700 ")) << "swept before refusing:\n" << r.out;
  }
}
