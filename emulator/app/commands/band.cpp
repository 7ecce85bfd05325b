// scrutafasci-emu band: the tuner swept through the box's devices.
#include <algorithm>
#include <cstdio>

#include <host/gui/eerror.h>

#include "emulator/app/outputs/band_plot.h"
#include "emulator/app/messages.h"
#include "emulator/app/results/band_probe.h"
#include "emulator/app/box/box_setup.h"
#include "emulator/app/box/interrupts.h"
#include "emulator/app/commands/commands.h"
#include "emulator/app/outputs/output_file.h"
#include "emulator/app/results/prescan.h"
#include "emulator/toolkit/emu.h"
#include "emulator/box/box.h"

namespace app {

int bandCommand(const BandOptions& given) {
  BandOptions o = given;   // the range is completed from the satellite's LNB below
  try {
    BoxSetup setup = setUpBox(o.box, false);
    emu::setLogFile((setup.root + "/scrutafasci-emu.log").c_str());
    emu::setLogToStderr(false);
    const emu::Scenario& sc = emu::box().scenario();
    // --satellite wins. Otherwise the scenario's tuned satellite is used when a tuned frequency is
    // set, else the first satellite listed, which requires the scenario to have one.
    int orbital = o.satelliteGiven ? o.satellite
                  : sc.tuned.frequency_khz ? sc.tuned.orbital_position
                                           : sc.satellites.front().orbital_position;
    const emu::Satellite& sat = satelliteOf(orbital);
    // The probe's LNB is copied from the satellite, so the sweep uses its oscillators, switch
    // threshold and DiSEqC port.
    LnbSetup lnb;
    lnb.lofLowKhz = sat.lnb.lof_low_khz;
    lnb.lofHighKhz = sat.lnb.lof_high_khz;
    lnb.thresholdKhz = sat.lnb.threshold_khz;
    lnb.diseqcPort = sat.diseqc_port;

    // One refusal for a range the tuner cannot reach, not one line per frequency.
    const emu::Knobs& knobs = emu::box().knobs();
    MhzRange reach = reachableMHz(sat.lnb, knobs.if_min_khz, knobs.if_max_khz);
    // A missing bound is taken from the reach, and the lower one is never below 1 MHz. For
    // example, with a reach of 10700-12750 and only --to 11000 given, 10700-11000 is swept.
    if (!o.fromGiven) o.from_mhz = std::max(1, reach.from);
    if (!o.toGiven) o.to_mhz = reach.to;
    // This is checked before the reach, so a reversed range is reported as such.
    if (o.from_mhz > o.to_mhz) return fail(kExitUsage, "--from %d lies above --to %d", o.from_mhz, o.to_mhz);
    if (o.from_mhz < reach.from || o.to_mhz > reach.to) {
      return fail(kExitUsage, "%d-%d MHz lies outside the %d-%d MHz this LNB and tuner reach "
                           "(%s, IF %.0f-%.0f MHz); give --from and --to within it",
                   o.from_mhz, o.to_mhz, reach.from, reach.to, sat.name.c_str(), knobs.if_min_khz / 1000,
                   knobs.if_max_khz / 1000);
    }
    for (const auto& n : sc.notes) eDebug("scenario: %s", n.c_str());
    // Output paths are checked before the sweep, not found wrong after it.
    for (const auto& [option, path] : {std::pair{"--csv", o.csv}, std::pair{"--png", o.png}}) {
      if (path.empty()) continue;
      if (std::string why = whyNotWritable(path); !why.empty()) {
        return fail(kExitUsage, "%s: cannot write %s", option, why.c_str());
      }
    }

    FrontendProbe probe;
    std::vector<BandPoint> points;
    const char* pol =
        emu::polarisationLetter(o.polarisation ? emu::Polarisation::Vertical : emu::Polarisation::Horizontal,
                                sat.polarisation_kind);
    std::printf("# %s (%d, %s LNB) %s, %d-%d MHz step %d, %d kS/s\n", sat.name.c_str(), sat.orbital_position,
                emu::lnbName(sat.lnb).c_str(), pol, o.from_mhz, o.to_mhz, o.step_mhz, o.sr_ksps);
    if (sc.entries_dropped > 0) std::printf("# scenario: %d list entries skipped or left out\n", sc.entries_dropped);
    std::printf("#   MHz    AGC    SNR  SNR%%  status\n");
    int locks = 0;
    // Box time in seconds at the start, from a clock counting microseconds.
    double t0 = emu::box().clock().now() / 1e6;
    // Ctrl-C ends the sweep where it stands; what was swept is printed and written.
    catchInterrupts("");
    bool interrupted = false;
    // The last frequency actually probed; the interrupted summary and the plot title end there.
    int lastSwept = o.from_mhz;
    // The sweep steps from from_mhz by step_mhz and reaches to_mhz only when it lies on that grid:
    // 10700-10705 with step 2 ends at 10704. A positive step is needed for the loop to end.
    for (int f = o.from_mhz; f <= o.to_mhz; f += o.step_mhz) {
      if (interruptRequested()) {
        interrupted = true;
        break;
      }
      lastSwept = f;
      BandPoint p = probe.probe(f, o.polarisation, o.sr_ksps, lnb);
      points.push_back(p);
      // A status with bit 0x08 set counts as locked.
      if (p.status & 0x08) ++locks;
      if (p.tuneFailed)
        std::printf("%7d      -      -     -  tuning refused (IF outside the tuner's range?)\n", f);
      else
        std::printf("%7d  %5u  %5u  %3u%%  0x%02X %s\n", f, p.agc, p.snr, p.snr * 100u / 65536u, p.status,
                    statusText(p.status).c_str());
      std::fflush(stdout);   // a line per frequency as it is swept, also into a pipe
    }
    if (interrupted)
      std::printf("# interrupted: swept %d-%d MHz of %d-%d\n", o.from_mhz, points.empty() ? o.from_mhz : lastSwept,
                  o.from_mhz, o.to_mhz);
    std::printf("# %zu %s, %d locked, %.1f s of box time\n", points.size(),
                points.size() == 1 ? "frequency" : "frequencies", locks,
                emu::box().clock().now() / 1e6 - t0);
    std::string err;
    // The CSV is written before the plot, and if it fails, no plot is written.
    if (!o.csv.empty() && !writeBandCsv(points, o.csv, &err)) {
      return fail(kExitFailure, "%s", err.c_str());
    }
    if (!o.png.empty()) {
      char title[200];
      std::snprintf(title, sizeof title, "%s  %s  %d-%d MHz  %d kS/s", sat.name.c_str(), pol,
                    o.from_mhz, interrupted ? lastSwept : o.to_mhz, o.sr_ksps);
      if (!writeBandPlot(points, title, o.png, &err)) {
        return fail(kExitFailure, "cannot write %s: %s", o.png.c_str(), err.c_str());
      }
    }
    // An interrupted sweep still writes its outputs but exits with kExitInterrupted.
    return interrupted ? kExitInterrupted : kExitOk;
  } catch (const SetupError& e) {
    say("%s", e.what());
    // A SetupError carries its own exit status.
    return e.status;
  } catch (const DeviceError& e) {
    return fail(kExitFailure, "%s", e.what());
  }
}

}  // namespace app
