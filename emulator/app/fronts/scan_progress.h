// Where a running scan stands, as its window shows it: the one place the fronts read
// the scan window's labels (the terminal's bar and screen, the autopilot, the stopper).
#pragma once
#include <string>

class eWidget;

namespace app {

struct ScanProgress {
  bool onScreen = false;   // a scan window's labels were found
  int fromMHz = 0, toMHz = 0;   // the range the window shows, 0 when unread
  int freqMHz = 0;         // the frequency shown, 0 while none (or a text such as a search note)
  int percent = -1;        // through the shown range, -1 when range or frequency is unread
  std::string status;      // the status line
};

// Reads it under the toolkit's lock (any thread), in within's tree or in every window.
ScanProgress readScanProgress(eWidget* within = nullptr);

// The status line alone, by its widget: for readers that hold the toolkit's lock or must
// not wait for it.
extern const char* const kScanStatusWidget;

// The percent from the range and frequency labels' texts, -1 when either cannot be read
// ("Range di frequenze: 11700 - 11800 (standard)", "11750").
int scanPercent(const std::string& rangeText, const std::string& freqText);

}  // namespace app
