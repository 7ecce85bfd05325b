/*
 * Finds the satellite lists of the dtv-scan-tables dvb-s folder, reads a dvbv5 list just far
 * enough to choose an LNB, and writes the TOML for a one-satellite scenario that names a list.
 * dtvScanTablesPath resolves a bare file name inside the folder and, when it fails, uses
 * dtvScanTablesNames to suggest near spellings in the ScenarioError it throws. surveyDvbv5 reduces
 * a file to satellite frequencies and their polarisation kind, and chooseLnb counts how many of
 * them each candidate LNB's Reception accepts. orbitalPositionOfName reads the position from a
 * name's tail.
 */
#include <emulator/scenario/dtv_scan_tables.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <emulator/scenario/error.h>
#include <emulator/scenario/loader.h>
#include <emulator/scenario/text.h>

namespace emu {

namespace fs = std::filesystem;

std::string dtvScanTablesFolder() {
  // An empty variable counts as unset, so the default folder is used.
  const char* env = std::getenv("SCRUTA_DVB_S_TABLES");
  return env && *env ? env : "/usr/share/dvb/dvb-s";
}

std::vector<std::string> dtvScanTablesNames(const std::string& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  // With the error_code forms, any read error ends the walk quietly and keeps the names gathered
  // so far; a missing folder gives an empty list, and directories are left out.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) out.push_back(it->path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

std::string dtvScanTablesPath(const std::string& name, const std::string& folder) {
  // An empty name, one holding '/', or "." and ".." is never looked up, so only a file directly
  // inside folder can be returned.
  bool plain = !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
  std::error_code ec;
  fs::path p = fs::path(folder) / name;
  if (plain && fs::is_regular_file(p, ec)) return p.string();
  std::string why = "no satellite list '" + name + "' here";
  if (!fs::is_directory(folder, ec))
    why = "the folder is missing: install Debian's dtv-scan-tables package (scripts/setup does)";
  else {
    // Names differing only in case or punctuation are the usual slip: offer them.
    auto squash = [](const std::string& s) {
      std::string o;
      for (char c : s)
        if (std::isalnum(static_cast<unsigned char>(c))) o += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return o;
    };
    std::vector<std::string> near;
    for (const auto& n : dtvScanTablesNames(folder))
      if (squash(n) == squash(name)) near.push_back(n);
    // When several names match, the first in sorted order is offered.
    if (!near.empty()) why += "; did you mean " + near.front() + "?";
    else why += " (scrutafasci-emu satellites lists them)";
  }
  throw ScenarioError(folder, 0, why);
}

std::optional<int> orbitalPositionOfName(const std::string& name) {
  size_t dash = name.find_last_of("-_");
  // The tail after the last '-' or '_' needs at least two characters, a number and its side
  // letter.
  if (dash == std::string::npos || name.size() - dash < 3) return std::nullopt;
  std::string tail = name.substr(dash + 1);
  char side = tail.back();
  if (side != 'E' && side != 'W') return std::nullopt;
  auto deg = text::toDouble(tail.substr(0, tail.size() - 1));
  if (!deg || *deg > 180) return std::nullopt;
  // Rounds to tenths of a degree: "28.2E" gives 282.0 + 0.5, truncated to 282; "119.0W" gives
  // -1190.
  int tenths = static_cast<int>(*deg * 10 + 0.5);
  return side == 'W' ? -tenths : tenths;
}

std::vector<SurveyedEntry> surveyDvbv5(const std::string& path) {
  std::vector<SurveyedEntry> out;
  struct Section {
    std::string system, pol;
    std::optional<uint64_t> frequency;
  } cur;
  bool open = false;
  // Only DVBS and DVBS2 sections with a nonzero frequency are kept. Keys read before the first
  // header are dropped because open is still false then.
  auto close = [&] {
    if (open && (cur.system == "DVBS" || cur.system == "DVBS2") && cur.frequency && *cur.frequency > 0) {
      std::string p = text::upper(cur.pol);
      // LEFT, RIGHT, L or R in any case marks the entry circular; everything else counts as
      // linear.
      out.push_back({text::frequencyKhz(static_cast<double>(*cur.frequency)), p == "LEFT" || p == "RIGHT" || p == "L" || p == "R"});
    }
    cur = Section{};
  };
  for (const auto& line : text::readLines(path)) {
    std::string t = text::trim(line.text);
    if (t.empty() || t[0] == '#') continue;
    if (t[0] == '[') {
      // Each header closes the section before it; the final section is closed after the loop.
      close();
      open = true;
      continue;
    }
    size_t eq = t.find('=');
    if (eq == std::string::npos) continue;
    std::string key = text::upper(text::trim(t.substr(0, eq))), value = text::trim(t.substr(eq + 1));
    if (key == "DELIVERY_SYSTEM") cur.system = text::upper(value);
    else if (key == "FREQUENCY") cur.frequency = text::toUnsigned(value);
    else if (key == "POLARIZATION") cur.pol = value;
  }
  close();
  return out;
}

// Each candidate is scored by how many entries its Reception accepts; the strict comparison lets
// an earlier candidate win ties, so candidate order is priority.
LnbChoice chooseLnb(const std::vector<SurveyedEntry>& entries, int orbital_position) {
  auto received = [&](const Lnb& lnb) {
    Reception r{lnb, PolarisationKind::Linear};
    int n = 0;
    // The Linear kind only fills the Reception; counting depends on the frequency alone.
    for (const auto& e : entries) n += r.refuses(e.frequency_khz).empty();
    return n;
  };
  auto kindOf = [&](const Lnb& lnb) {
    Reception r{lnb, PolarisationKind::Linear};
    int circular = 0, linear = 0;
    for (const auto& e : entries)
      if (r.refuses(e.frequency_khz).empty()) (e.circular ? circular : linear)++;
    // A tie counts as linear.
    return circular > linear ? PolarisationKind::Circular : PolarisationKind::Linear;
  };
  // A list wholly in the high band, in the Americas or on circular polarisation, is meant for a
  // single-oscillator LNB: 11 250 MHz (DBS) when it lies above 12 200 MHz, else 10 750 MHz.
  bool low_band = false, below_dbs = false;
  for (const auto& e : entries) {
    if (e.frequency_khz < 10000000) continue;   // C band and stray entries do not decide the Ku LNB
    low_band = low_band || e.frequency_khz <= 11700000;
    below_dbs = below_dbs || e.frequency_khz < 12200000;
  }
  // Single oscillators go first only when no Ku entry lies at or below 11 700 MHz and either the
  // position is west of 30.0 W (-300) or most entries the universal LNB accepts are circular.
  bool single_first = !low_band && (orbital_position < -300 || kindOf(universalLnb()) == PolarisationKind::Circular);
  std::vector<Lnb> ku;
  if (single_first) {
    // Example: every Ku entry between 12 200 and 12 700 MHz at -1010 tries 11 250 MHz first, and
    // it wins if it receives as many as any later candidate.
    if (!below_dbs) ku.push_back(singleLnb(11250000));
    ku.push_back(singleLnb(10750000));
  }
  // These follow any single-first candidates, so a repeated oscillator only adds a later duplicate
  // that cannot win a tie.
  for (const Lnb& l : {universalLnb(), singleLnb(10750000), singleLnb(11250000), singleLnb(11300000)}) ku.push_back(l);
  LnbChoice best;
  best.received = -1;
  for (const Lnb& l : ku) {
    int n = received(l);
    if (n > best.received) best = {l, PolarisationKind::Linear, n};
  }
  // C band is tried only when no Ku candidate receives a single entry, for example a list holding
  // only 4 GHz carriers.
  if (best.received == 0) {
    // C band: the usual 5 150 MHz oscillator, or 5 750 MHz for the extended band up to 4 800 MHz.
    for (const Lnb& l : {cbandLnb(5150000), cbandLnb(5750000)}) {
      int n = received(l);
      if (n > best.received) best = {l, PolarisationKind::Linear, n};
    }
  }
  if (best.received == 0) best.lnb = universalLnb();   // nothing receivable: the loader says why
  // The polarisation kind is recounted against the LNB actually chosen.
  best.polarisation = kindOf(best.lnb);
  return best;
}

std::string satelliteListScenarioText(const std::string& name, const std::string& lnb_text) {
  // Backslashes and double quotes are escaped, so a name such as a"b becomes "a\"b".
  auto quoted = [](const std::string& s) {
    std::string o = "\"";
    for (char c : s) {
      if (c == '"' || c == '\\') o += '\\';
      o += c;
    }
    return o + "\"";
  };
  // For "Astra-28.2E" this yields name = "Astra-28.2E", then a [[satellite]] table with
  // satellite_list = "Astra-28.2E" and diseqc_port = 0, plus an lnb line only when lnb_text is not
  // empty.
  std::string t = "name = " + quoted(name) + "\n\n[[satellite]]\nsatellite_list = " + quoted(name) +
                  "\ndiseqc_port = 0\n";
  if (!lnb_text.empty()) t += "lnb = " + quoted(lnb_text) + "\n";
  return t;
}

Scenario satelliteListScenario(const std::string& name, const std::string& lnb_text) {
  // "--satellite-list NAME" is passed to parseScenario as the label of the text's origin.
  return parseScenario(satelliteListScenarioText(name, lnb_text), "--satellite-list " + name);
}

}  // namespace emu
