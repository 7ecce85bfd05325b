// The settings a scan runs with: what the command line asked, typed into the settings
// window, and what the report and the truth say the scan used.
#pragma once

namespace app {

enum class SearchType { Standard = 0, BySymbolRate = 1, ByAgc = 2 };
const char* searchName(SearchType t);           // "standard", "sr", "agc"
const char* searchLabel(SearchType t);          // the settings window's entry text

// The settings a scan is launched with, as the settings window holds them.
struct ScanSettings {
  SearchType search = SearchType::Standard;
  int fromMHz = 10700, toMHz = 12750, stepMHz = 3;
  int polarisation = 0;
  int srFrom = 27500, srTo = 27500, srStep = 1;
  int delay = 10;
  int threshold = 53;
};

}  // namespace app
