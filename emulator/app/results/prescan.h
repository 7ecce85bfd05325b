// What is said before a scan runs: settings the band cannot hold (warned, and
// still handed to the plug-in as a person could type them). Output paths that
// cannot be written are refused by outputs/output_file.h.
#pragma once
#include <string>
#include <vector>

#include "emulator/app/results/scan_settings.h"
#include "emulator/scenario/scenario.h"

namespace app {

struct MhzRange {
  int from = 0, to = 0;
};

// The dish frequencies the tuner can reach through this LNB: each band's local
// oscillator plus the tuner's IF window, the two bands split at the threshold.
MhzRange reachableMHz(const emu::Lnb& lnb, double ifMinKhz, double ifMaxKhz);

// One line per setting that the band cannot hold, each saying what to expect.
std::vector<std::string> scanWarnings(const ScanSettings& s, MhzRange reach);

}  // namespace app
