// What a scan says before it runs: settings the band cannot hold, paths that cannot be written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "app/emu_process.h"
#include "emulator/app/outputs/output_file.h"
#include "emulator/app/results/prescan.h"
#include "emulator/app/outputs/progress.h"
#include "emulator/app/outputs/summary.h"

namespace {

// Substring test used to match warning fragments.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Joins lines with a trailing newline each, for searching all warnings together and for failure
// output.
std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

}  // namespace

TEST(Prescan, ReachableRangeFollowsTheLnbAndTheIfWindow) {
  emu::Lnb universal;   // 9750 / 10600 MHz
  // With the universal LNB the reach runs from 9750 + 950 = 10700 to 10600 + 2150 = 12750 MHz; IF
  // limits are given in kHz.
  app::MhzRange r = app::reachableMHz(universal, 950000, 2150000);
  EXPECT_EQ(r.from, 10700);
  EXPECT_EQ(r.to, 12750);
  emu::Lnb other;
  other.lof_low_khz = 9750000;
  other.lof_high_khz = 10750000;
  other.threshold_khz = 11700000;
  // A 10750 MHz high LOF raises only the top: 10750 + 2150 = 12900.
  r = app::reachableMHz(other, 950000, 2150000);
  EXPECT_EQ(r.from, 10700);
  EXPECT_EQ(r.to, 12900);
  // An IF window of 1000-2000 MHz narrows both ends, to 10750 and 12600.
  r = app::reachableMHz(universal, 1000000, 2000000);
  EXPECT_EQ(r.from, 10750);
  EXPECT_EQ(r.to, 12600);
}

// The warning count must equal the fragment count, so each setting the band cannot hold gives
// exactly one warning. The last case gives four: inverted frequencies, partly outside, inverted
// rates and step 0. Rates are in kS/s.
TEST(Prescan, EachSettingTheBandCannotHoldIsWarnedAboutAlone) {
  const app::MhzRange reach{10700, 12750};
  struct Case {
    const char* what;
    int from, to, step, sr_from_ksps, sr_to_ksps, sr_step_ksps;
    std::vector<const char*> says;
  } cases[] = {
      {"the defaults", 10700, 12750, 3, 27500, 27500, 1, {}},
      {"a range inside", 11700, 11800, 3, 2000, 30000, 1, {}},
      {"the range above the band", 99999, 99999, 3, 27500, 27500, 1, {"wholly outside the 10700-12750 MHz"}},
      {"the range below the band", 0, 10000, 3, 27500, 27500, 1, {"wholly outside"}},
      {"one edge beyond", 12000, 13000, 3, 27500, 27500, 1, {"expect only 12000-12750 MHz to be searched"}},
      {"starting below the band", 10000, 12750, 3, 27500, 27500, 1,
       {"the first frequency tuned (10002 MHz), and from the first refused frequency on the plug-in finds "
        "nothing; expect nothing to be found in the whole range"}},
      {"both edges beyond", 0, 99999, 3, 27500, 27500, 1, {"expect nothing to be found in the whole range"}},
      {"below, but the first step lands inside", 10690, 12750, 20, 27500, 27500, 1, {}},
      {"inverted frequencies", 11800, 11700, 3, 27500, 27500, 1, {"frequency range is inverted"}},
      {"inverted symbol rates", 11700, 11800, 3, 30000, 2000, 1, {"symbol-rate range is inverted"}},
      {"step 0", 11700, 11800, 0, 27500, 27500, 1, {"--step 0"}},
      {"sr step 0 with a sweep", 11700, 11800, 3, 2000, 30000, 0, {"--sr-step 0"}},
      {"sr step 0 without a sweep", 11700, 11800, 3, 27500, 27500, 0, {}},
      {"everything at once", 99999, 0, 0, 9, 1, 1,
       {"frequency range is inverted", "partly outside", "symbol-rate range is inverted", "--step 0"}},
  };
  for (const auto& c : cases) {
    // Only the listed fields are set; the rest keep their defaults.
    app::ScanSettings s;
    s.from_mhz = c.from;
    s.to_mhz = c.to;
    s.step_mhz = c.step;
    s.sr_from_ksps = c.sr_from_ksps;
    s.sr_to_ksps = c.sr_to_ksps;
    s.sr_step_ksps = c.sr_step_ksps;
    auto w = app::scanWarnings(s, reach);
    EXPECT_EQ(w.size(), c.says.size()) << c.what << ":\n" << joined(w);
    for (const char* part : c.says) EXPECT_TRUE(has(joined(w), part)) << c.what << ": " << part << "\n" << joined(w);
    // Every warning tells the user what to expect or to stop the scan.
    for (const auto& line : w) EXPECT_TRUE(has(line, "expect") || has(line, "stop it")) << line;
  }
}

