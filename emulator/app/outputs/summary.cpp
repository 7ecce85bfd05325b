/*
 * Prints a scan's closing summary to a stream. It starts with a headline of settings and timing,
 * then gives tables of the transponders handed over, the services of the found-channel log, the
 * files not written, and a comparison with the truth. The tables go through printTable, which
 * sizes columns with textWidth. Service names and providers pass through terminalText first, so
 * control bytes cannot disturb the terminal or the column widths.
 */
#include "emulator/app/outputs/summary.h"

#include <algorithm>
#include <vector>

#include "emulator/graphics/font.h"

namespace app {

size_t textWidth(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

std::string terminalText(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : emu::decodeUtf8(s)) {
    // C0 controls, DEL and the C1 range U+0080 to U+009F all become '?'.
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) c = '?';
    // Re-encodes each code point as UTF-8 by hand; U+00E9 falls in the two-byte branch and gives
    // 0xC3 0xA9.
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

namespace {

// A plain text table: columns padded to their widest cell.
void printTable(std::FILE* out, const std::vector<std::string>& head,
                const std::vector<std::vector<std::string>>& rows) {
  std::vector<size_t> w(head.size());
  // Column widths start from the header and grow to the widest cell below it.
  for (size_t i = 0; i < head.size(); ++i) w[i] = textWidth(head[i]);
  for (const auto& r : rows)
    for (size_t i = 0; i < r.size() && i < w.size(); ++i) w[i] = std::max(w[i], textWidth(r[i]));
  auto line = [&](const std::vector<std::string>& cells) {
    std::string l;
    for (size_t i = 0; i < cells.size(); ++i) {
      l += cells[i];
      // Every cell except the last is padded to its column width plus two spaces, so a row never
      // ends in blanks.
      if (i + 1 < cells.size()) l += std::string(w[i] - textWidth(cells[i]) + 2, ' ');
    }
    std::fprintf(out, "  %s\n", l.c_str());
  };
  line(head);
  std::vector<std::string> rule;
  // The rule under the header has one dash for each column of width.
  for (size_t x : w) rule.push_back(std::string(x, '-'));
  line(rule);
  for (const auto& r : rows) line(r);
}

std::string fmt(const char* f, double v) {
  char b[64];
  // Formats one double with the caller's printf pattern, for cells such as "%.3f".
  std::snprintf(b, sizeof b, f, v);
  return b;
}

}  // namespace

void printSummary(std::FILE* out, const ScanResult& r) {
  const ScanSettings& s = r.settings;
  // The step the scan used: the deductive searches walk by 1 MHz whatever was typed.
  int step = r.used.frequencyStepMHz > 0 ? r.used.frequencyStepMHz : s.step_mhz;
  auto pol = [&r](int p) {
    // A polarisation setting of 0 means horizontal and any other value means vertical; the letter
    // printed depends on the satellite's polarisation kind.
    return emu::polarisationLetter(p ? emu::Polarisation::Vertical : emu::Polarisation::Horizontal, r.polarisationKind);
  };
  std::fprintf(out, "\nScan of %s (%d) %s, %d-%d MHz step %d, search %s, SR %d-%d step %d, threshold %d%%: %s\n",
               r.satelliteName.c_str(), r.orbitalPosition, pol(s.polarisation), s.from_mhz, s.to_mhz,
               step, searchName(s.search), s.sr_from_ksps, s.sr_to_ksps, s.sr_step_ksps, s.threshold_pct, r.outcome.c_str());
  std::fprintf(out, "Box time %.1f s, wall time %.1f s\n", r.boxTimeS, r.wallTimeS);

  std::fprintf(out, "\nTransponders handed over: %zu\n", r.handOvers.size());
  if (!r.handOvers.empty()) {
    std::vector<std::vector<std::string>> rows;
    for (const auto& h : r.handOvers)
      rows.push_back({fmt("%.0f", h.handOver.frequency_khz / 1000.0), pol(h.polarisation()), std::to_string(h.srKsps()),
                      std::to_string(h.services.size())});
    printTable(out, {"MHz", "pol", "kS/s", "services"}, rows);
  }

  // The heading says whether the services come from the written log file or only from what the
  // scan reported.
  if (r.logNotWritten)
    std::fprintf(out, "\nServices this scan reported (its found-channel log was not written): %zu\n",
                 r.log.services.size());
  else
    std::fprintf(out, "\nServices in the found-channel log: %zu\n", r.log.services.size());
  if (!r.log.services.empty()) {
    std::vector<std::vector<std::string>> rows;
    for (const auto& sv : r.log.services)
      rows.push_back({sv.isNew ? "new" : "known", sv.serviceClass, terminalText(sv.name), terminalText(sv.provider)});
    printTable(out, {"", "class", "name", "provider"}, rows);
  }

  if (!r.notWritten.empty()) {
    std::fprintf(out, "\nFiles the plug-in could not write (they keep their old content):\n");
    for (const auto& f : r.notWritten) std::fprintf(out, "  %s: %s\n", f.file.c_str(), f.reason.c_str());
  }

  const Truth& t = r.truth;
  std::fprintf(out,
               "\nTruth: %zu DVB-S carriers in range (%d DVB-S2 besides), %d lockable, %d found "
               "(%d of the lockable), %d missed, %zu false hand-overs\n",
               t.inRange.size(), t.dvbs2InRange, t.lockable, t.found, t.foundLockable, t.missed,
               t.falseHandOvers.size());
  // Recall is a fraction printed as a percentage: 0.875 shows as 87.5 %.
  std::fprintf(out, "Recall: %.1f %% (%d of %d lockable carriers found)\n", t.recall * 100, t.foundLockable,
               t.lockable);
  if (!t.foundNotLockable.empty())
    std::fprintf(out, "Truth fault: %zu carriers handed over that the tuner model locks at no setting of the range\n",
                 t.foundNotLockable.size());
  if (t.missed > 0) {
    std::vector<std::vector<std::string>> rows;
    // Only carriers marked missed are listed, each with its frequency, symbol rate in kS/s, Es/N0
    // and the reason.
    for (const auto& tc : t.inRange)
      if (tc.missed)
        rows.push_back({fmt("%.3f", tc.carrier->frequency_khz / 1000.0), fmt("%.0f", tc.carrier->symbol_rate / 1000.0),
                        fmt("%.1f", tc.carrier->esno_db), tc.why});
    std::fprintf(out, "Missed:\n");
    printTable(out, {"MHz", "kS/s", "Es/N0", "why missed"}, rows);
  }
}

}  // namespace app
