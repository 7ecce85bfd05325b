#include "emulator/app/results/scan_settings.h"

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

}  // namespace app
