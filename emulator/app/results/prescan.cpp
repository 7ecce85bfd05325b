/*
 * Checks a scan's settings, before it starts, against what the LNB and tuner reach and against the
 * fixed band the plug-in works on. reachableMHz turns the emulator's reach into whole MHz.
 * defaultScanRange, scanRefusal and scanWarnings only read that range and the settings. A refusal
 * is one line, and is empty when the satellite can be scanned. Warnings are one line per problem,
 * and nothing here changes the settings.
 */
#include "emulator/app/results/prescan.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace app {

// Rounds the low end up and the high end down, so only whole MHz lying fully inside the reach
// count: 10750500-12749999 kHz gives 10751-12749 MHz. The IF bounds are truncated to whole kHz
// before reachOf sees them.
MhzRange reachableMHz(const emu::Lnb& lnb, double ifMinKhz, double ifMaxKhz) {
  emu::FrequencyRange f = emu::reachOf(lnb, static_cast<uint32_t>(ifMinKhz), static_cast<uint32_t>(ifMaxKhz));
  MhzRange r;
  r.from = static_cast<int>(std::ceil(f.low_khz / 1000.0));
  r.to = static_cast<int>(std::floor(f.high_khz / 1000.0));
  return r;
}

// An empty intersection falls back to the whole reach: a reach of 3400-4200 MHz gives 10700-4200,
// which is empty, so 3400-4200 is returned.
MhzRange defaultScanRange(MhzRange reach) {
  MhzRange r{std::max(reach.from, kPluginBandFromMHz), std::min(reach.to, kPluginBandToMHz)};
  return r.from <= r.to ? r : reach;
}

std::string scanRefusal(const emu::Satellite& sat, MhzRange reach) {
  // Scannable only when the LNB is not inverted and the reach shares at least one whole MHz with
  // the plug-in band; an inverted LNB is refused whatever its reach. snprintf cuts the message at
  // 400 bytes.
  if (!emu::isInverted(sat.lnb) && reach.from <= kPluginBandToMHz && reach.to >= kPluginBandFromMHz) return {};
  char b[400];
  std::snprintf(b, sizeof b,
                "%s (%d) is a %s satellite (%s LNB, %d-%d MHz): the plug-in scans the Ku band only (it hands "
                "over transponders of %d-%d MHz), so it cannot scan it; 'band' and 'run' still take this box",
                sat.name.c_str(), sat.orbital_position, emu::isInverted(sat.lnb) ? "C-band" : "non-Ku",
                emu::lnbName(sat.lnb).c_str(), reach.from, reach.to, kPluginBandFromMHz, kPluginBandToMHz);
  return b;
}

std::vector<std::string> scanWarnings(const ScanSettings& s, MhzRange reach) {
  std::vector<std::string> w;
  char buf[400];
  if (s.from_mhz > s.to_mhz) {
    std::snprintf(buf, sizeof buf,
                  "warning: the frequency range is inverted (--from %d above --to %d): the plug-in gets it as "
                  "typed; expect a scan that visits no frequency and finds nothing",
                  s.from_mhz, s.to_mhz);
    w.push_back(buf);
  }
  int lo = std::min(s.from_mhz, s.to_mhz), hi = std::max(s.from_mhz, s.to_mhz);
  // The plug-in closes the frontend at the first frequency the tuner refuses and finds
  // nothing from there on: a range that starts below the reach finds nothing at all.
  if (s.from_mhz <= s.to_mhz && (lo < reach.from || hi > reach.to)) {
    // The first frequency tuned: the searches by symbol rate and by AGC step by 1 MHz.
    int step = s.search == SearchType::Standard ? std::max(1, s.step_mhz) : 1;
    // One step above from minus one: from 10600 with step 3 the first tuned is 10602, so a reach
    // starting at 10601 still takes it and no start warning is given.
    int first = lo - 1 + step;
    if (hi < reach.from || lo > reach.to) {
      std::snprintf(buf, sizeof buf,
                    "warning: %d-%d MHz lies wholly outside the %d-%d MHz this LNB and tuner reach: the tuner "
                    "refuses every frequency; expect nothing to be found",
                    lo, hi, reach.from, reach.to);
    } else if (first < reach.from) {
      std::snprintf(buf, sizeof buf,
                    "warning: %d-%d MHz starts below the %d-%d MHz this LNB and tuner reach: the tuner refuses "
                    "the first frequency tuned (%d MHz), and from the first refused frequency on the plug-in "
                    "finds nothing; expect nothing to be found in the whole range (start at %d MHz or above)",
                    lo, hi, reach.from, reach.to, first, reach.from);
    } else if (hi > reach.to) {
      std::snprintf(buf, sizeof buf,
                    "warning: %d-%d MHz ends above the %d-%d MHz this LNB and tuner reach: the tuner refuses "
                    "%d MHz and above, and from the first refused frequency on the plug-in finds nothing; "
                    "expect only %d-%d MHz to be searched",
                    lo, hi, reach.from, reach.to, reach.to + 1, std::max(lo, reach.from), reach.to);
    } else {
      // buf is uninitialised on this path (the inverted warning is only written when from > to),
      // so it is emptied here for the check below.
      buf[0] = 0;   // starts below, but the first frequency tuned lies inside
    }
    if (buf[0]) w.push_back(buf);
  } else if (s.from_mhz > s.to_mhz && (lo < reach.from || hi > reach.to)) {
    std::snprintf(buf, sizeof buf,
                  "warning: %d-%d MHz lies %s the %d-%d MHz this LNB and tuner reach; inverted, the range "
                  "visits none of them anyway: expect nothing to be found", lo, hi,
                  hi < reach.from || lo > reach.to ? "wholly outside" : "partly outside", reach.from, reach.to);
    w.push_back(buf);
  }
  if (s.sr_from_ksps > s.sr_to_ksps) {
    std::snprintf(buf, sizeof buf,
                  "warning: the symbol-rate range is inverted (--sr-from %d above --sr-to %d): the plug-in gets it "
                  "as typed; expect no rate to be tried and nothing found",
                  s.sr_from_ksps, s.sr_to_ksps);
    w.push_back(buf);
  }
  if (s.step_mhz == 0)
    w.push_back("warning: --step 0: the plug-in gets it as typed; a standard search then measures one frequency "
                "until stopped, and --max-box-time / --max-wall-time will stop it, while the searches by symbol "
                "rate and by AGC step by 1 MHz anyway");
  // A zero rate step does nothing harmful when the sweep has a single rate, so that case gives no
  // warning.
  if (s.sr_step_ksps == 0 && s.sr_from_ksps != s.sr_to_ksps)
    w.push_back("warning: --sr-step 0: the plug-in gets it as typed; a symbol-rate sweep may never move on, "
                "and --max-box-time / --max-wall-time will stop it");
  return w;
}

}  // namespace app
