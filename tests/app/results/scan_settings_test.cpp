// How far through the band a scan has come, as the progress bar and the screen text show it.
#include <gtest/gtest.h>

#include "emulator/app/results/scan_settings.h"

namespace {

TEST(ScanSettings, BandPercentCountsEachMegahertzOfTheRange) {
  struct Case { int from_mhz, to_mhz, freq_mhz, percent; };
  const Case cases[] = {
      {10700, 12750, 10700, 1},      // the frequency shown counts as done: 1 MHz of 2051
      {10700, 12750, 12750, 100},
      {10700, 12750, 11725, 51},     // 1026 MHz of 2051
      {10700, 10799, 10749, 50},
      {11000, 11000, 11000, 100},    // a range of one frequency
      {10700, 12750, 13000, 100},    // beyond the end: clamped
      {10700, 12750, 9000, 0},       // before the start: clamped
      {10700, 12750, 10600, 0},
      {10700, 12750, 0, -1},         // no frequency shown yet
      {12750, 10700, 11000, -1},     // an empty range
  };
  for (const Case& c : cases)
    EXPECT_EQ(app::bandPercent(c.from_mhz, c.to_mhz, c.freq_mhz), c.percent)
        << c.from_mhz << "-" << c.to_mhz << " at " << c.freq_mhz;
}

}  // namespace
