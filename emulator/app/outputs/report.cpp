/*
 * Builds a scan's JSON report with nlohmann ordered_json, so keys stay in the order they were
 * inserted. usedSettings works out what the search actually used, from the scan settings, the
 * known rates and the plug-in's attempt records. reportJson writes the scenario, satellite,
 * settings with those used values, outcome and times, each hand-over with its services, and the
 * found-channel log's services. It then writes the truth comparison, where each in-range carrier's
 * object is also copied into whichever of the lockable, found and missed lists it belongs to.
 * writeReport writes the finished text through writeFileAtomically.
 */
#include "emulator/app/outputs/report.h"
#include "emulator/app/outputs/output_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <set>
#include <nlohmann/json.hpp>
#include <stdexcept>

using nlohmann::ordered_json;

namespace app {

// Types 1 and 4 give "tv", 2 gives "radio", 3, 5 and 6 give "other"; every other value, including
// 0 and negatives (made large by the unsigned cast), gives "data".
std::string serviceClassOf(int t) {
  unsigned u = static_cast<unsigned>(t);
  if (u == 1 || u == 4) return "tv";
  if (u == 2) return "radio";
  if (u == 3 || u == 5 || u == 6) return "other";
  return "data";
}

namespace {

// "H"/"V", or "L"/"R" on a circular satellite.
const char* polName(int p, emu::PolarisationKind k) {
  // Any nonzero p counts as vertical, which is written as its circular letter on a circular
  // satellite.
  return emu::polarisationLetter(p ? emu::Polarisation::Vertical : emu::Polarisation::Horizontal, k);
}

ordered_json carrierJson(const emu::Carrier& c, emu::PolarisationKind k) {
  ordered_json j;
  j["freq_khz"] = c.frequency_khz;
  j["pol"] = polName(static_cast<int>(c.polarisation), k);
  // Divided by 1000 for kS/s: 27500000 gives 27500.
  j["sr_ksps"] = c.symbol_rate / 1000.0;
  j["fec"] = c.fec;
  j["system"] = c.system == emu::DeliverySystem::DvbS ? "DVB-S" : "DVB-S2";
  // Rounded to two decimals: 9.876 becomes 9.88.
  j["esno_db"] = std::round(c.esno_db * 100) / 100;
  j["listed"] = c.listed;
  j["services"] = c.services.size();
  return j;
}

ordered_json handOverJson(const ReportedHandOver& h, emu::PolarisationKind k) {
  ordered_json j;
  j["freq_khz"] = h.handOver.frequency_khz;
  j["sr_ksps"] = h.srKsps();
  j["pol"] = polName(h.polarisation(), k);
  j["orbital_position"] = h.handOver.orbital_position;
  ordered_json services = ordered_json::array();
  for (const auto& s : h.services)
    services.push_back({{"new", s.isNew}, {"class", serviceClassOf(s.type)}, {"type", s.type},
                        {"name", s.name}, {"provider", s.provider}});
  j["services"] = services;
  return j;
}

ordered_json usedJson(const ScanSettings& s, const UsedSettings& u) {
  ordered_json j;
  j["frequency_step_mhz"] = u.frequencyStepMHz;
  j["sr_range_ksps"] = {u.rateFromKsps, u.rateToKsps};
  // A standard search lists the rates it stepped through; other searches give the probe rate and
  // known rates instead, and only by-AGC adds the sweep range and steps.
  if (s.search == SearchType::Standard) {
    j["sr_tried_ksps"] = u.ratesKsps;
  } else {
    j["agc_probe_sr_ksps"] = u.probeSrKsps;
    j["known_sr_tried_ksps"] = u.knownRatesKsps;
  }
  if (s.search == SearchType::ByAgc) {
    j["swept_sr_ksps"] = {u.sweptFromKsps, u.sweptToKsps};
    j["sweep_steps_ksps"] = u.sweepStepsKsps;
  }
  j["acquisition_attempts"] = u.attempts;
  return j;
}

}  // namespace

UsedSettings usedSettings(const ScanSettings& s, const std::vector<int>& known,
                          const std::vector<emu::AttemptRecord>& attempts) {
  UsedSettings u;
  auto range = rateRangeOf(s);
  u.rateFromKsps = range.first;
  u.rateToKsps = range.second;
  if (s.search == SearchType::Standard) {
    u.frequencyStepMHz = s.step_mhz;
    u.ratesKsps.push_back(s.sr_from_ksps);
    // Steps from sr_from by sr_step up to sr_to, with at most 1000 entries; the long sum cannot
    // overflow int. For 2000 to 30000 in steps of 1000 this gives 29 rates.
    if (s.sr_to_ksps != s.sr_from_ksps && s.sr_step_ksps > 0)
      for (long r = static_cast<long>(s.sr_from_ksps) + s.sr_step_ksps; r <= s.sr_to_ksps && u.ratesKsps.size() < 1000; r += s.sr_step_ksps)
        u.ratesKsps.push_back(static_cast<int>(r));
  } else {
    // Non-standard searches always step by 1 MHz and probe at 2000 kS/s; these values are fixed
    // here, not read from the settings.
    u.frequencyStepMHz = 1;
    u.probeSrKsps = 2000;
    // Known rates are kept only when inside the search range, in the order given.
    for (int r : known)
      if (r >= range.first && r <= range.second) u.knownRatesKsps.push_back(r);
  }
  // The sweep: settings at one frequency other than the probe rate and the known
  // rates; a setting 300 kS/s above the last is the rising test, not a step.
  std::set<int> steps;
  int lowest = 0, highest = 0;
  double lastKhz = -1;
  int base = -1;
  for (const emu::AttemptRecord& a : attempts) {
    // Records with host set are skipped and not counted as attempts.
    if (a.host) continue;
    ++u.attempts;
    if (s.search != SearchType::ByAgc) continue;
    int ksps = static_cast<int>(std::lround(a.programmed_sr / 1000));
    // A probe is exactly 2 MS/s with at least four AGC reads.
    bool probe = a.programmed_sr == 2e6 && a.agc_reads >= 4;
    bool knownRate = std::find(u.knownRatesKsps.begin(), u.knownRatesKsps.end(), ksps) != u.knownRatesKsps.end();
    // Probes, known rates and rates outside [sr_from, sr_to + 300) are not sweep settings; each
    // one breaks the chain, so the next step is not measured from it.
    if (probe || knownRate || ksps < s.sr_from_ksps || ksps >= s.sr_to_ksps + 300) {
      base = -1;
      continue;
    }
    // A new nominal frequency starts a new chain.
    if (a.nominal_khz != lastKhz) base = -1;
    lastKhz = a.nominal_khz;
    // The rising test, 300 above the previous setting, is skipped without moving base.
    if (base >= 0 && ksps == base + 300) continue;
    // Rates from sr_to up to sr_to + 299 pass the filter only so they can be recognised as rising
    // tests; any others are dropped here with base unchanged.
    if (ksps >= s.sr_to_ksps) continue;
    // A lowest of 0 means no sweep setting has been seen yet.
    lowest = lowest ? std::min(lowest, ksps) : ksps;
    highest = std::max(highest, ksps);
    // Settings 5000, 5300 (the test) and 7000 at one frequency record a step of 2000; the set
    // keeps each step size once, sorted.
    if (base >= 0 && ksps > base) steps.insert(ksps - base);
    base = ksps;
  }
  // Both stay 0 when no sweep setting was seen.
  u.sweptFromKsps = lowest;
  u.sweptToKsps = highest;
  u.sweepStepsKsps.assign(steps.begin(), steps.end());
  return u;
}

std::string reportJson(const ScanResult& r) {
  ordered_json j;
  j["scenario"] = {{"name", r.scenarioName}, {"file", r.scenarioFile}};
  j["satellite"] = {{"orbital_position", r.orbitalPosition}, {"name", r.satelliteName},
                    {"lnb", emu::lnbName(r.lnb)}, {"polarisation", emu::polarisationKindName(r.polarisationKind)}};
  const ScanSettings& s = r.settings;
  j["settings"] = {{"search", searchName(s.search)}, {"from_mhz", s.from_mhz}, {"to_mhz", s.to_mhz},
                   {"step_mhz", s.step_mhz}, {"pol", polName(s.polarisation, r.polarisationKind)},
                   {"sr_from_ksps", s.sr_from_ksps}, {"sr_to_ksps", s.sr_to_ksps}, {"sr_step_ksps", s.sr_step_ksps},
                   {"delay", s.delay}, {"threshold_pct", s.threshold_pct}};
  j["settings"]["used"] = usedJson(s, r.used);
  j["outcome"] = r.outcome;
  // Times are rounded to milliseconds.
  j["box_time_s"] = std::round(r.boxTimeS * 1000) / 1000;
  j["wall_time_s"] = std::round(r.wallTimeS * 1000) / 1000;
  j["peak_rss_kib"] = r.peakRssKib;

  ordered_json ho = ordered_json::array();
  for (const auto& h : r.handOvers) ho.push_back(handOverJson(h, r.polarisationKind));
  j["handed_over"] = ho;

  ordered_json services = ordered_json::array();
  for (const auto& s2 : r.log.services)
    services.push_back({{"new", s2.isNew}, {"class", s2.serviceClass}, {"name", s2.name},
                        {"provider", s2.provider}});
  j["services"] = services;
  if (!r.log.badLines.empty()) j["log_lines_not_understood"] = r.log.badLines;
  if (r.logNotWritten) j["services_from"] = "hand-overs: the found-channel log was not written";
  if (!r.notWritten.empty()) {
    ordered_json files = ordered_json::array();
    for (const auto& f : r.notWritten) files.push_back({{"file", f.file}, {"reason", f.reason}});
    j["files_not_written"] = files;
  }

  const Truth& t = r.truth;
  ordered_json inRange = ordered_json::array(), lockable = ordered_json::array(),
               found = ordered_json::array(), missed = ordered_json::array();
  for (const auto& tc : t.inRange) {
    ordered_json c = carrierJson(*tc.carrier, r.polarisationKind);
    c["lockable"] = tc.lockable;
    // locks_at appears only for lockable carriers, and why only for unlockable or missed ones.
    if (tc.lockable) c["locks_at"] = {{"mhz", tc.lockMHz}, {"sr_ksps", tc.lockKsps}};
    if (!tc.lockable || tc.missed) c["why"] = tc.why;
    if (tc.missed) c["reason"] = missReasonName(tc.reason);
    // foundBy is an index into r.handOvers; a negative value means no hand-over found the carrier.
    if (tc.foundBy >= 0) c["handed_over_at_khz"] = r.handOvers[static_cast<size_t>(tc.foundBy)].handOver.frequency_khz;
    inRange.push_back(c);
    if (tc.lockable) lockable.push_back(c);
    if (tc.foundBy >= 0) found.push_back(c);
    if (tc.missed) missed.push_back(c);
  }
  ordered_json falses = ordered_json::array(), repeats = ordered_json::array();
  // falseHandOvers and repeatHandOvers hold indexes into r.handOvers, written out as full
  // hand-over objects.
  for (int i : t.falseHandOvers) falses.push_back(handOverJson(r.handOvers[static_cast<size_t>(i)], r.polarisationKind));
  for (int i : t.repeatHandOvers) repeats.push_back(handOverJson(r.handOvers[static_cast<size_t>(i)], r.polarisationKind));
  ordered_json tj;
  tj["lockable_rule"] = t.rule;
  tj["recall_rule"] = t.recallRule;
  tj["counts"] = {{"in_range", t.inRange.size()}, {"dvbs2_in_range", t.dvbs2InRange},
                  {"lockable", t.lockable}, {"found", t.found}, {"found_lockable", t.foundLockable},
                  {"missed", t.missed}, {"false_handovers", t.falseHandOvers.size()},
                  {"repeat_handovers", t.repeatHandOvers.size()},
                  {"found_not_lockable", t.foundNotLockable.size()}};
  ordered_json reasons = ordered_json::object();
  for (const auto& [reason, count] : t.missedByReason) reasons[missReasonName(reason)] = count;
  tj["missed_by_reason"] = reasons;
  // Recall is rounded to four decimals.
  tj["recall"] = std::round(t.recall * 10000) / 10000;
  tj["in_range"] = inRange;
  tj["lockable"] = lockable;
  tj["found"] = found;
  tj["missed"] = missed;
  tj["false_handovers"] = falses;
  tj["repeat_handovers"] = repeats;
  j["truth"] = tj;
  // Indented by two spaces; ensure_ascii false keeps UTF-8 names as they are, and invalid UTF-8
  // bytes are replaced instead of causing a throw.
  return j.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

void writeReport(const ScanResult& r, const std::string& path) { writeFileAtomically(path, reportJson(r)); }

}  // namespace app
