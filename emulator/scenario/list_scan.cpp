// Legacy scan files: "S freq pol sr fec" (and "S1"/"S2" with roll-off and modulation).
#include <emulator/scenario/lists.h>
#include <emulator/scenario/text.h>

namespace emu {

// Gives one carrier per S, S1 or S2 line, without services.
std::vector<Carrier> readScanFile(const std::string& path, ListReport& report) {
  report.file = path;
  std::vector<Carrier> out;
  for (const auto& line : text::readLines(path)) {
    std::string t = text::trim(line.text);
    // A '#' anywhere ends the line, so comments may follow an entry.
    size_t hash = t.find('#');
    if (hash != std::string::npos) t = text::trim(t.substr(0, hash));
    if (t.empty()) continue;
    auto w = text::words(t);
    if (w.empty()) continue;
    const std::string& kind = w[0];
    // Terrestrial, cable and ATSC kinds are left out as readable entries that belong to another
    // delivery system.
    if (kind == "T" || kind == "C" || kind == "A" || kind == "T2") {
      report.leaveOut(line.number, "not a satellite entry");
      continue;
    }
    if (kind != "S" && kind != "S1" && kind != "S2") {
      report.skip(line.number, "expected 'S freq pol sr fec', found '" + kind + "'");
      continue;
    }
    if (w.size() < 4) {
      report.skip(line.number, "expected 'S freq pol sr fec'");
      continue;
    }
    auto f = text::toDouble(w[1]);
    bool other_kind = false;
    auto p = text::toPolarisation(w[2], report.reception.polarisation, &other_kind);
    auto sr = text::toDouble(w[3]);
    // Checks run in field order, so the first bad field names the error.
    if (!f || *f <= 0) { report.skip(line.number, "frequency '" + w[1] + "' is not a number"); continue; }
    if (!p && !other_kind) { report.skip(line.number, "polarisation '" + w[2] + "' is none of H, V, L, R"); continue; }
    if (!sr || *sr <= 0) { report.skip(line.number, "symbol rate '" + w[3] + "' is not a number"); continue; }
    Carrier c;
    c.frequency_khz = text::frequencyKhz(*f);
    // A polarisation of the other kind gets Horizontal as a placeholder; that line is left out
    // further down anyway.
    c.polarisation = p.value_or(Polarisation::Horizontal);
    c.symbol_rate = text::symbolRate(*sr);
    if (!c.symbol_rate) { report.skip(line.number, "symbol rate '" + w[3] + "' is out of range"); continue; }
    c.system = kind == "S2" ? DeliverySystem::DvbS2 : DeliverySystem::DvbS;
    // Optional fields are positional: FEC, then roll-off, then modulation; roll-off 35 or AUTO
    // leaves the default.
    if (w.size() > 4) {
      int code = fecCode(w[4]);
      if (code < 0) { report.skip(line.number, "FEC '" + w[4] + "' is unknown"); continue; }
      c.fec = code;
      c.fec_text = w[4];
    }
    if (w.size() > 5) {
      const std::string& r = w[5];
      if (r == "25") c.rolloff = 0.25;
      else if (r == "20") c.rolloff = 0.20;
      else if (r != "35" && text::upper(r) != "AUTO") { report.skip(line.number, "roll-off '" + r + "' is unknown"); continue; }
    }
    if (w.size() > 6) {
      std::string m = text::upper(w[6]);
      c.modulation = m == "QPSK" ? Modulation::Qpsk : m == "8PSK" || m == "PSK/8" ? Modulation::Psk8 : Modulation::Other;
    }
    // Reception is checked only after every field has been read, so a malformed line is reported
    // as skipped even when its frequency is out of reach.
    if (std::string why = report.reception.refuses(c.frequency_khz); !why.empty()) {
      report.leaveOut(line.number, why);
      continue;
    }
    if (other_kind) {
      report.leaveOut(line.number, text::otherKindReason(report.reception.polarisation));
      continue;
    }
    c.origin = path + ":" + std::to_string(line.number);
    out.push_back(std::move(c));
  }
  report.carriers = static_cast<int>(out.size());
  return out;
}

}  // namespace emu
