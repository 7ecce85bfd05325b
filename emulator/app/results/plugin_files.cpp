/*
 * Reads back the plug-in's symbol-rate and skip-frequency files, parsing each the way the plug-in
 * parses it.
 */
#include "emulator/app/results/plugin_files.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace app {

std::vector<int> readKnownRates(const std::string& path) {
  std::vector<int> rates;
  std::ifstream f(path, std::ios::binary);
  if (!f) return rates;
  std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // Read in pieces of at most 9 characters ending at a line feed, as fgets with a
  // 10-byte buffer does; each piece is one value.
  size_t i = 0;
  while (i < all.size() && rates.size() < 100) {
    size_t n = 0;
    std::string piece;
    // A line longer than nine characters splits into several pieces. "1234567890\n" gives
    // 123456789, which is out of range and dropped, then 0 from "0\n", which is dropped too.
    while (i < all.size() && n < 9) {
      char ch = all[i++];
      piece += ch;
      ++n;
      if (ch == '\n') break;
    }
    int v = std::atoi(piece.c_str());
    if (v >= 1001 && v <= 44999) rates.push_back(v);
  }
  return rates;
}

std::vector<int> readSkipList(const std::string& path, int orbitalPosition, int polarisation) {
  std::vector<int> out;
  std::ifstream f(path, std::ios::binary);
  std::string line;
  bool mine = false;
  const char want = polarisation ? 'V' : 'H';
  while (std::getline(f, line)) {
    if (!line.empty() && line[0] == '#') {
      // A '#' line opens a section, and the number after the '#' picks the satellite that the
      // following lines belong to.
      mine = std::atoi(line.c_str() + 1) == orbitalPosition;
      continue;
    }
    if (!mine) continue;
    std::istringstream in(line);
    int mhz = 0;
    std::string p;
    // A line such as "11727 V" is kept when its letter matches; other lines fail the read and are
    // skipped.
    if (in >> mhz >> p && !p.empty() && p[0] == want) out.push_back(mhz);
  }
  return out;
}

}  // namespace app
