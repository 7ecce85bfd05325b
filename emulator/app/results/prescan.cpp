#include "emulator/app/results/prescan.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace app {

MhzRange reachableMHz(const emu::Lnb& lnb, double ifMinKhz, double ifMaxKhz) {
  double lowFrom = lnb.lof_low_khz + ifMinKhz;
  double highTo = lnb.lof_high_khz + ifMaxKhz;
  MhzRange r;
  r.from = static_cast<int>(std::ceil(lowFrom / 1000));
  r.to = static_cast<int>(std::floor(highTo / 1000));
  return r;
}

std::vector<std::string> scanWarnings(const ScanSettings& s, MhzRange reach) {
  std::vector<std::string> w;
  char buf[400];
  if (s.fromMHz > s.toMHz) {
    std::snprintf(buf, sizeof buf,
                  "warning: the frequency range is inverted (--from %d above --to %d): the plug-in gets it as "
                  "typed; expect a scan that visits no frequency and finds nothing",
                  s.fromMHz, s.toMHz);
    w.push_back(buf);
  }
  int lo = std::min(s.fromMHz, s.toMHz), hi = std::max(s.fromMHz, s.toMHz);
  if (lo < reach.from || hi > reach.to) {
    bool none = hi < reach.from || lo > reach.to;
    std::snprintf(buf, sizeof buf,
                  "warning: %d-%d MHz lies %s the %d-%d MHz this LNB and tuner reach: the tuner refuses "
                  "those frequencies, so %s",
                  lo, hi, none ? "wholly outside" : "partly outside", reach.from, reach.to,
                  none ? "expect nothing to be found"
                       : "expect nothing found beyond the band's edges");
    w.push_back(buf);
  }
  if (s.srFrom > s.srTo) {
    std::snprintf(buf, sizeof buf,
                  "warning: the symbol-rate range is inverted (--sr-from %d above --sr-to %d): the plug-in gets it "
                  "as typed; expect no rate to be tried and nothing found",
                  s.srFrom, s.srTo);
    w.push_back(buf);
  }
  if (s.stepMHz == 0)
    w.push_back("warning: --step 0: the plug-in gets it as typed; expect it to refuse a standard or heuristic "
                "search (\"Avviso\"), while the searches by symbol rate and by AGC step by 1 MHz anyway");
  if (s.srStep == 0 && s.srFrom != s.srTo)
    w.push_back("warning: --sr-step 0: the plug-in gets it as typed; a symbol-rate sweep may never move on, "
                "and --max-box-time / --max-wall-time will stop it");
  return w;
}

}  // namespace app
