// --fault and the scenario's faults reach the box: the band sweep and the scan meet
// the failing devices, and say so.
#include <gtest/gtest.h>

#include "app/emu_process.h"

namespace {

// Each test gets its own temporary home, and every box root and written file lives inside it.
class FaultOption : public ::testing::Test {
protected:
  void SetUp() override { home_ = apptest::makeTempDir("fault"); }
  void TearDown() override { apptest::removeTree(home_); }
  std::string home_;
};

// The rule makes opening the frontend fail with ENODEV, and the message carries its text, "No such
// device". The second run is the same without --fault and must succeed, so the failure comes from
// the rule and not from the setup.
TEST_F(FaultOption, BandMeetsAFrontendThatCannotBeOpened) {
  auto r = apptest::runEmu({"band", "--root", home_ + "/root", "--satellite", "192", "--from", "11830", "--to", "11840",
                            "--fault", "open:/dev/dvb/card0/frontend0=ENODEV"},
                           home_);
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("cannot open /dev/dvb/card0/frontend0: No such device"), std::string::npos) << r.out << r.err;
  auto ok = apptest::runEmu({"band", "--root", home_ + "/root", "--satellite", "192", "--from", "11830", "--to", "11840"},
                            home_);
  EXPECT_EQ(ok.status, 0) << ok.out << ok.err;
}

TEST_F(FaultOption, ScanIsRefusedWhenTheFrontendParametersCannotBeRead) {
  // The scenario's rule and the command line's both apply.
  std::string scenario = apptest::readFile(std::string(SCRUTA_SOURCE_DIR) + "/scenarios/builtin.toml");
  std::string lists = std::string(SCRUTA_SOURCE_DIR) + "/scenarios/lists/";
  // The replace takes out 7 characters, the quote plus "lists/", and puts back a quote plus the
  // absolute path. The new text puts the path, not "lists/", right after the quote, so the loop
  // ends.
  for (size_t at; (at = scenario.find("\"lists/")) != std::string::npos;) scenario.replace(at, 7, "\"" + lists);
  // Puts the faults key just before the [rf] table header of the copied scenario.
  scenario.insert(scenario.find("[rf]"), "faults = [\"request:FE_GET_FRONTEND@1x0\"]\n");
  apptest::writeFile(home_ + "/s.toml", scenario);
  auto r = apptest::runEmu({"scan", "--scenario", home_ + "/s.toml", "--root", home_ + "/root", "--from", "11820",
                            "--to", "11850", "--quiet", "--fault", "sec"},
                           home_, 120);
  EXPECT_NE(r.status, 0);
  EXPECT_NE((r.out + r.err).find("Impossibile avviare la scansione a causa di un errore!"), std::string::npos)
      << r.out << r.err;
  // The scan's debug output goes to scrutafasci-emu.log under the root, where the failed
  // FE_GET_FRONTEND request must have left its line.
  EXPECT_NE(apptest::readFile(home_ + "/root/scrutafasci-emu.log").find("ERRORE GET FRONTEND"), std::string::npos);
}

// A call number of 0 after @ is refused as a usage error with status 2.
TEST_F(FaultOption, ABadRuleIsAUsageError) {
  auto r = apptest::runEmu({"band", "--satellite", "192", "--fault", "request:FE_SET_FRONTEND@0"}, home_);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("bad call number after @"), std::string::npos) << r.err;
}

}  // namespace
