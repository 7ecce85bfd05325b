// The plug-in's known-rate and skip files, read back as the plug-in reads them.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "emulator/app/results/plugin_files.h"

namespace {

TEST(PluginFiles, KnownRatesAreReadAsThePlugInReadsThem) {
  std::string path = ::testing::TempDir() + "known_rates.sr";
  {
    std::ofstream f(path);
    f << "27500\n1000\n45000\n1001\n44999\n22000 27500\nabc\n\n";
  }
  auto r = app::readKnownRates(path);
  std::remove(path.c_str());
  // 1000 and 45000 are dropped while 1001 and 44999 are kept. Only the first number of a line is
  // read, and non-numeric or blank lines are skipped.
  EXPECT_EQ(r, (std::vector<int>{27500, 1001, 44999, 22000}));
  EXPECT_TRUE(app::readKnownRates("/nonexistent.sr").empty());
}

TEST(PluginFiles, SkipListOfOneSatelliteAndPolarisation) {
  std::string path = ::testing::TempDir() + "skip.txt";
  {
    std::ofstream f(path);
    // Lines starting with # open a satellite's section, and sections may repeat. The line before
    // any header belongs to no satellite.
    f << "11000 H\n#192\n11100 H\n11200 V\n#130\n11300 H\n#192\n11400 H\n";
  }
  // Polarisation 0 selects H lines and 1 selects V lines, as the expected lists show.
  EXPECT_EQ(app::readSkipList(path, 192, 0), (std::vector<int>{11100, 11400}));
  EXPECT_EQ(app::readSkipList(path, 192, 1), (std::vector<int>{11200}));
  EXPECT_EQ(app::readSkipList(path, 130, 0), (std::vector<int>{11300}));
  std::remove(path.c_str());
}

}  // namespace
