/*
 * Names the search types and gives how far a frequency lies through a scan's range; enum values
 * outside the three get "?".
 */
#include "emulator/app/results/scan_settings.h"

#include <algorithm>

namespace app {

const char* searchName(SearchType t) {
  switch (t) {
    case SearchType::Standard: return "standard";
    case SearchType::BySymbolRate: return "sr";
    case SearchType::ByAgc: return "agc";
  }
  return "?";
}

const char* searchLabel(SearchType t) {
  switch (t) {
    case SearchType::Standard: return "standard";
    case SearchType::BySymbolRate: return "by SymbolRate";
    case SearchType::ByAgc: return "by AGC";
  }
  return "?";
}

int bandPercent(int from_mhz, int to_mhz, int freq_mhz) {
  // span counts the range's whole MHz inclusively: 10700-12750 gives 2051, and 11725 MHz then
  // gives 100 - 102500/2051 = 100 - 49 = 51 %.
  int span = to_mhz - (from_mhz - 1);
  if (freq_mhz <= 0 || span <= 0) return -1;
  return std::clamp(100 - (to_mhz - freq_mhz) * 100 / span, 0, 100);
}

}  // namespace app
