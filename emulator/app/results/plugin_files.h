// The plug-in's own files read back as the plug-in reads them: the known symbol
// rates (scrutafasci.sr) and the frequencies to skip (scrutafasci.skip). The
// found-channel log is found_log.h.
#pragma once
#include <string>
#include <vector>

namespace app {

// Reads a known symbol-rate file as the plug-in does (values 1001 to 44999, at most 100).
std::vector<int> readKnownRates(const std::string& path);
// The entries of one satellite and polarisation (0 H, 1 V) of a skip-frequency file, MHz.
std::vector<int> readSkipList(const std::string& path, int orbitalPosition, int polarisation);

}  // namespace app
