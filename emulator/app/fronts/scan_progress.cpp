/*
 * Reads where a running scan stands from its window's labels, found by their widget names.
 * readScanProgress looks up the range, frequency and status labels under the toolkit's lock and
 * turns their texts into numbers. scanPercent derives the percent from the same two texts through
 * bandPercent. Numbers that cannot be read stay at 0 and the percent at -1, so callers can tell an
 * absent label from a value.
 */
#include "emulator/app/fronts/scan_progress.h"

#include <cstdio>
#include <mutex>

#include "emulator/app/results/scan_settings.h"
#include "emulator/toolkit/emu.h"

namespace app {

const char* const kScanStatusWidget = "lStatus";

namespace {
const char* const kRange = "lb_range";
const char* const kFrequency = "lFrequenzaValore";

// Reads two numbers after the first colon, so ": 11700 - 11800 (standard)" gives 11700 and 11800;
// text after them is ignored.
bool rangeOf(const std::string& rangeText, int* from, int* to) {
  auto colon = rangeText.find(':');
  return colon != std::string::npos && std::sscanf(rangeText.c_str() + colon + 1, " %d - %d", from, to) == 2;
}
}  // namespace

int scanPercent(const std::string& rangeText, const std::string& freqText) {
  int from = 0, to = 0, f = 0;
  if (!rangeOf(rangeText, &from, &to)) return -1;
  // %d stops at the first non-digit: "11750" gives 11750, while a text note gives -1.
  if (std::sscanf(freqText.c_str(), "%d", &f) != 1) return -1;
  return bandPercent(from, to, f);
}

ScanProgress readScanProgress(eWidget* within) {
  std::lock_guard<std::recursive_mutex> l(emu::treeLock());
  ScanProgress p;
  eWidget* range = emu::findWidget(kRange, within);
  eWidget* freq = emu::findWidget(kFrequency, within);
  eWidget* status = emu::findWidget(kScanStatusWidget, within);
  p.onScreen = range && freq;
  // A failed parse resets both ends to 0, since sscanf may already have filled the first.
  if (range && !rangeOf(range->getText(), &p.fromMHz, &p.toMHz)) p.fromMHz = p.toMHz = 0;
  if (freq && std::sscanf(std::string(freq->getText()).c_str(), "%d", &p.freqMHz) != 1) p.freqMHz = 0;
  if (range && freq) p.percent = scanPercent(range->getText(), freq->getText());
  if (status) p.status = status->getText();
  return p;
}

}  // namespace app
