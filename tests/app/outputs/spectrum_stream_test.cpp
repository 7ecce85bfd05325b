// --spectrum writes each reading as it is taken: a long by-AGC stretch (millions of
// readings) keeps the emulator's memory where a scan without it stays.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "app/emu_process.h"

namespace {

TEST(SpectrumStream, ALongByAgcStretchKeepsMemoryFlatAndWritesEveryReading) {
  std::string home = apptest::makeTempDir("specmem");
  std::string csv = home + "/s.csv";
  auto r = apptest::runEmu({"scan", "--root", home + "/root", "--quiet", "--search", "agc", "--sr-from", "2000",
                            "--sr-to", "30000", "--from", "11700", "--to", "11800", "--spectrum", csv,
                            "--max-wall-time", "240"},
                           home, 300);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  long rows = -1;   // the header is no reading
  {
    std::ifstream in(csv);
    std::string line;
    while (std::getline(in, line)) ++rows;
  }
  std::printf("rows %ld, peak memory %ld KiB\n", rows, r.peakRssKib);
  // Kept in memory, a million readings take 64 MB and more.
  EXPECT_GT(rows, 1000000);
  EXPECT_NE(r.out.find("Spectrum: " + csv + " (" + std::to_string(rows) + " readings)"), std::string::npos) << r.out;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // A sanitizer's shadow memory and its quarantine of freed blocks (a few hundred MB)
  // say nothing about what the emulator keeps: the bound holds in the plain build.
  std::printf("memory bound not checked under a sanitizer\n");
#else
  EXPECT_LT(r.peakRssKib, 48 * 1024);
#endif
  std::ifstream part(csv + ".part");
  EXPECT_FALSE(part.good()) << "the file written beside was left";
  apptest::removeTree(home);
}

}  // namespace
