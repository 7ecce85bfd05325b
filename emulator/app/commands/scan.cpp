// scrutafasci-emu scan: a blind scan driven through the settings window.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

#include <host/gui/eerror.h>

#include "emulator/app/fronts/autopilot.h"
#include "emulator/app/fronts/front.h"
#include "emulator/app/messages.h"
#include "emulator/app/box/box_root.h"
#include "emulator/app/commands/commands.h"
#include "emulator/app/results/found_log.h"
#include "emulator/app/box/interrupts.h"
#include "emulator/app/outputs/output_file.h"
#include "emulator/app/results/plugin_files.h"
#include "emulator/app/results/prescan.h"
#include "emulator/app/box/receiver_link.h"
#include "emulator/app/outputs/report.h"
#include "emulator/app/outputs/scan_outputs.h"
#include "emulator/app/box/session.h"
#include "emulator/app/outputs/spectrum_shot.h"
#include "emulator/app/outputs/summary.h"
#include "emulator/app/fronts/window_link.h"
#include "emulator/box/box.h"
#include "emulator/app/box/tuner_link.h"

namespace app {

namespace {

// Divides the box clock's reading by 1e6, so a reading of 2500000 becomes 2.5 s.
double boxSeconds() { return emu::box().clock().now() / 1e6; }

long peakRssKib() {
  // Zero-initialised, so a failed getrusage call reports 0.
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// Output paths are checked before anything runs: a scan must not end in "cannot write".
bool outputPathsWritable(const ScanOptions& o) {
  // Both paths are checked even when the first fails, so every unwritable path is reported in one
  // run.
  bool ok = true;
  if (!o.report.empty())
    if (std::string why = fileWriteProblem(o.report); !why.empty()) {
      say("cannot write the report %s: %s", o.report.c_str(), why.c_str());
      ok = false;
    }
  if (!o.screenshots.empty())
    if (std::string why = folderWriteProblem(o.screenshots); !why.empty()) {
      say("cannot write screenshots into %s: %s", o.screenshots.c_str(),
                   why.c_str());
      ok = false;
    }
  return ok;
}

}  // namespace

int scanCommand(const ScanOptions& given) {
  ScanOptions o = given;   // the range is completed from the satellite's LNB below
  if (int status = checkDisplay(o.window)) return status;
  if (std::string why = checkScanOutputs(o); !why.empty()) {
    return fail(kExitUsage, "%s", why.c_str());
  }
  if (!outputPathsWritable(o)) return kExitUsage;
  try {
    Session session(o.box);
    const BoxSetup& setup = session.setup();
    const emu::Scenario& sc = emu::box().scenario();
    // An explicit --satellite wins; otherwise the tuned transponder's position is used when the
    // scenario has a nonzero tuned frequency, else the first satellite's.
    int orbital = o.satellite ? *o.satellite
                  : sc.tuned.frequency_khz ? sc.tuned.orbital_position
                                           : sc.satellites.front().orbital_position;
    const emu::Satellite& sat = satelliteOf(orbital);
    const emu::Knobs& knobs = emu::box().knobs();
    // The reachable range comes from the LNB and the box's IF limits; a satellite with no usable
    // range is refused here with kExitUsage.
    MhzRange reach = reachableMHz(sat.lnb, knobs.if_min_khz, knobs.if_max_khz);
    if (std::string why = scanRefusal(sat, reach); !why.empty()) return fail(kExitUsage, "%s", why.c_str());
    MhzRange range = defaultScanRange(reach);
    // Only the ends the user did not give are filled in: with only --from given, the end still
    // comes from the LNB's default range.
    if (!o.fromGiven) o.settings.from_mhz = range.from;
    if (!o.toGiven) o.settings.to_mhz = range.to;
    tuneReceiverTo(orbital);
    for (const auto& w : scanWarnings(o.settings, reach)) say("%s", w.c_str());
    std::string logFile = setup.root + "/scrutafasci-emu.log";
    // The log is opened before the scenario notes are written, so the notes land in the box root's
    // debug log.
    session.logTo(logFile);
    for (const auto& n : sc.notes) eDebug("scenario: %s", n.c_str());
    std::vector<int> knownRates = readKnownRates(pluginFile(setup.root, "scrutafasci.sr"));
    ScanTrace trace;
    // The skip list is filtered to this orbital position and the chosen polarisation.
    trace.skipMHz = readSkipList(pluginFile(setup.root, "scrutafasci.skip"), orbital, o.settings.polarisation);

    ScanResult r;
    r.scenarioName = sc.name;
    r.scenarioFile = setup.scenarioPath;
    r.orbitalPosition = orbital;
    r.satelliteName = sat.name;
    r.lnb = sat.lnb;
    r.polarisationKind = sat.polarisation_kind;
    r.settings = o.settings;

    // The progress bar is drawn only when stdout is a terminal and --quiet was not given.
    bool bar = !o.quiet && isatty(1);
    Progress progress(stdout, bar);
    std::printf("scrutafasci-emu scan: %s, %s (%d, %s LNB) %s, %d-%d MHz, search %s; box root %s\n", sc.name.c_str(),
                sat.name.c_str(), orbital, emu::lnbName(sat.lnb).c_str(),
                emu::polarisationLetter(o.settings.polarisation ? emu::Polarisation::Vertical : emu::Polarisation::Horizontal,
                                        sat.polarisation_kind),
                o.settings.from_mhz, o.settings.to_mhz, searchName(o.settings.search), setup.root.c_str());
    if (sc.entries_dropped > 0)
      std::printf("scenario: %d list entries skipped or left out (listed in the debug log)\n", sc.entries_dropped);
    std::fflush(stdout);

    AutopilotHooks hooks;
    double box0 = boxSeconds();
    // Box time is measured from this point, so time spent on setup is not counted against the
    // scan.
    hooks.boxTimeS = [box0] { return boxSeconds() - box0; };
    hooks.counts = [](ProgressInfo& p) { handOverCounts(p.handOvers, p.services); };
    hooks.note = [&progress](const std::string& line) { progress.note(line); };
    hooks.progress = [&progress](const ProgressInfo& p) { progress.update(p); };
    hooks.interrupted = [] { return interruptRequested(); };
    catchInterrupts("");
    hooks.spectrumBitmap = [&session](eWidget* graph, const std::string& path, std::string* err) {
      return writeSpectrumBitmap(session.plugin(), graph, path, err);
    };
    std::unique_ptr<win::WindowFront> front;
    if (o.window.on) {
      // The s key's screenshots: in --screenshots DIR, else in the box root.
      front = openWindow(o.window, o.screenshots.empty() ? setup.root : o.screenshots);
      // A window that cannot be opened ends the command with kExitUsage before the scan starts.
      if (!front) return kExitUsage;
    }
    // Attempt recording is switched on here so the tuner attempts of this scan can be taken into
    // the trace for the truth computation.
    emu::box().tuner().recordAttempts(true);
    auto wall0 = std::chrono::steady_clock::now();
    AutopilotOutcome outcome;
    ProgressInfo last;
    std::string outputLines, outputError;

    // This can run twice: with partial true from the session's callback, then again after the run.
    // The lists are cleared first so the second pass does not duplicate entries, and the report
    // and outputs are rewritten from the latest state.
    auto finishReport = [&](bool partial) {
      r.boxTimeS = boxSeconds() - box0;
      r.wallTimeS = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
      r.peakRssKib = peakRssKib();
      r.handOvers = handedOver();
      r.log = readFoundLog(pluginFile(setup.root, "scrutafasci.scan"));
      r.notWritten.clear();
      r.logNotWritten = false;
      for (const auto& [boxPath, err] : emu::box().faults().refusedWrites()) {
        // Only refused writes under the plug-in folder count as files the plug-in could not write.
        if (boxPath.rfind("/var/tuxbox/plugins/", 0) != 0) continue;
        r.notWritten.push_back({setup.root + boxPath, std::strerror(err)});
        if (boxPath == "/var/tuxbox/plugins/scrutafasci.scan") r.logNotWritten = true;
      }
      if (r.logNotWritten) {
        // The file still holds an earlier scan's services: list what this scan reported.
        r.log = FoundLog();
        for (const auto& h : r.handOvers)
          for (const auto& sv : h.services)
            r.log.services.push_back({sv.isNew, serviceClassOf(sv.type), sv.name, sv.provider});
      }
      r.outcome = outcome.outcome.empty() ? (partial ? "the plug-in did not return" : "ended") : outcome.outcome;
      // The attempts are taken only on the first pass; a second pass keeps the same list.
      if (trace.attempts.empty()) trace.attempts = emu::box().tuner().takeAttempts();
      trace.finished = outcome.finished;
      r.used = usedSettings(o.settings, knownRates, trace.attempts);
      LockOracle oracle = tunerOracle(emu::box().tuner(), sc, orbital);
      // The frequency margin is the scenario's largest LO error plus 1000 kHz, so a 2000 kHz error
      // gives 3000.
      oracle.freqMarginKhz = sc.lo_error_khz_max + 1000;
      // The rate share is twice the timing tolerance plus 1e-4, so a tolerance of 0.01 gives
      // 0.0201.
      oracle.rateShare = 2 * emu::box().knobs().timing_tolerance + 1e-4;
      r.truth = computeTruth(sat, o.settings, knownRates, r.handOvers, oracle, trace);
      if (!o.report.empty()) writeReport(r, o.report);
      // A failure to write the outputs is kept for later, so the summary is still printed and the
      // exit status still reflects it.
      try {
        outputLines = writeScanOutputs(o, r.log);
      } catch (const std::exception& e) {
        outputError = e.what();
      }
    };

    startScanOutputs(o);
    FrontChoice choice;
    choice.scan = &o;
    choice.hooks = hooks;
    choice.outcome = &outcome;
    choice.window = front.get();
    std::unique_ptr<Front> pilot = chooseFront(std::move(choice));
    // The front drives the plug-in inside the session. The callback given after 30 records that
    // the plug-in did not return, unless an outcome is already set, and writes a partial report.
    session.run(
        [&](Driver& d) {
          pilot->drive(d);
          last = outcome.last;
        },
        30, [&] {
          outcome.outcome = outcome.outcome.empty() ? "the plug-in did not return" : outcome.outcome;
          finishReport(true);
        });

    if (front) {
      front->stop();
      // The receiver is told only when the scan ended because the window was closed.
      if (outcome.closed) tellReceiver();
    }
    // The final pass replaces any partial report with the state after the run.
    finishReport(false);
    last.percent = outcome.finished ? 100 : last.percent;
    last.boxTimeS = r.boxTimeS;
    last.wallTimeS = r.wallTimeS;
    last.handOvers = static_cast<int>(r.handOvers.size());
    // Services are recounted from the hand-overs so the last progress line matches the report.
    last.services = 0;
    for (const auto& h : r.handOvers) last.services += static_cast<int>(h.services.size());
    progress.finish(last);
    for (const auto& a : outcome.answered) std::printf("answered: %s\n", a.c_str());
    if (outcome.started) printSummary(stdout, r);
    if (!o.report.empty()) std::printf("\nReport: %s\n", o.report.c_str());
    if (!o.screenshots.empty()) std::printf("Screenshots: %s\n", o.screenshots.c_str());
    std::fputs(outputLines.c_str(), stdout);
    std::printf("Debug log: %s\n", logFile.c_str());
    std::fflush(stdout);
    if (!outcome.screenshotError.empty())
      say("screenshot failed: %s", outcome.screenshotError.c_str());

    if (!outputError.empty()) say("%s", outputError.c_str());
    for (const auto& f : r.notWritten) say("the plug-in could not write %s: %s", f.file.c_str(), f.reason.c_str());
    // A lost tuner overrides every other exit status.
    if (std::string gone = tunerGoneLine(); !gone.empty()) return fail(kExitTuner, "%s", gone.c_str());
    const bool filesWhole = r.notWritten.empty() && outputError.empty();
    // A finished scan still exits with kExitFailure when a screenshot failed or a file could not
    // be written.
    if (outcome.finished) return outcome.screenshotError.empty() && filesWhole ? kExitOk : kExitFailure;
    if (outcome.interrupted) return kExitInterrupted;
    // Closing the window is a way to end the scan, once the plug-in has returned.
    if (outcome.closed && outcome.outcome == "the window was closed") {
      say("the window was closed; the scan was stopped");
      return filesWhole ? kExitOk : kExitFailure;
    }
    say("%s", r.outcome.c_str());
    // When the search by AGC is refused with equal --sr-from and --sr-to, the message points to
    // the missing symbol-rate range.
    if (outcome.refused && o.settings.search == SearchType::ByAgc && o.settings.sr_from_ksps == o.settings.sr_to_ksps)
      say("the search by AGC needs a symbol-rate range: give --sr-from and --sr-to");
    if (outcome.refused && o.settings.search == SearchType::BySymbolRate)
      say("the search by symbol rate needs known rates: run a standard scan in this box root first");
    // A timeout is reported before a refusal when both flags are set.
    if (outcome.timedOut) return kExitTimeout;
    if (outcome.refused) return kExitRefused;
    return kExitFailure;
  } catch (const SetupError& e) {
    say("%s", e.what());
    return e.status;
  }
}

}  // namespace app
