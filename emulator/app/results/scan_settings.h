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
  int from_mhz = 10700, to_mhz = 12750, step_mhz = 3;
  int polarisation = 0;
  int sr_from_ksps = 27500, sr_to_ksps = 27500, sr_step_ksps = 1;
  int delay = 10;                     // the settings window's scan delay: no unit, carried to the plug-in, used by no step
  int threshold_pct = 53;             // lock threshold, SNR percent
};

// How far a scan from from_mhz to to_mhz has come at freq_mhz, 0..100 %; -1 when the
// frequency or the range says nothing (freq_mhz <= 0, an empty range).
int bandPercent(int from_mhz, int to_mhz, int freq_mhz);

}  // namespace app
