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
// oscillator plus the tuner's IF window (minus it for a C-band LNB), in whole MHz.
MhzRange reachableMHz(const emu::Lnb& lnb, double ifMinKhz, double ifMaxKhz);

// The band the plug-in works on: its graph starts at 10700 MHz and it hands over
// transponders of 10700-12750 MHz only.
constexpr int kPluginBandFromMHz = 10700, kPluginBandToMHz = 12750;
// A scan's default range: the reach within the plug-in's band (the reach itself when
// they do not meet).
MhzRange defaultScanRange(MhzRange reach);
// "" when the plug-in can scan the satellite; otherwise why not, in one line.
std::string scanRefusal(const emu::Satellite& sat, MhzRange reach);

// One line per setting that the band cannot hold, each saying what to expect.
std::vector<std::string> scanWarnings(const ScanSettings& s, MhzRange reach);

}  // namespace app
