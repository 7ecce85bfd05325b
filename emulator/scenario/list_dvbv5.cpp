// dvbv5 channel files: INI sections of KEY = VALUE, one per transponder or service.
#include <map>
#include <emulator/scenario/carrier_groups.h>
#include <emulator/scenario/lists.h>
#include <emulator/scenario/text.h>

namespace emu {

namespace {

// One bracketed section, from its header line up to the next header.
struct Entry {
  int line = 0;
  std::string name;
  std::map<std::string, std::string> keys;
  // A bad entry takes the keys that follow it, so they are neither read nor merged into the
  // section before it.
  bool bad = false;   // its header could not be read
};

// A missing key and an empty value both give an empty string, so later checks cannot tell them
// apart.
std::string get(const Entry& e, const char* key) {
  auto it = e.keys.find(key);
  return it == e.keys.end() ? std::string() : it->second;
}

// Fills c from a section; empty result when read, otherwise what is wrong.
// left_out is set for entries that are readable but not for this box.
std::string parseEntry(const Entry& e, const Reception& reception, Carrier& c, bool& left_out) {
  // Checks run in a fixed order: delivery system, frequency, reception, polarisation, symbol rate,
  // FEC, modulation, roll-off; the first failure decides the message and whether the entry is left
  // out or skipped.
  left_out = false;
  std::string sys = text::upper(get(e, "DELIVERY_SYSTEM"));
  if (sys.empty()) return "no DELIVERY_SYSTEM";
  // A readable entry of another delivery system is left out rather than skipped.
  if (sys != "DVBS" && sys != "DVBS2") {
    left_out = true;
    return "not a satellite entry (" + sys + ")";
  }
  c.system = sys == "DVBS2" ? DeliverySystem::DvbS2 : DeliverySystem::DvbS;
  auto f = text::toUnsigned(get(e, "FREQUENCY"));
  if (!f || *f == 0) return "FREQUENCY is missing or not a number";
  c.frequency_khz = text::frequencyKhz(static_cast<double>(*f));
  // What the LNB cannot receive is left out before its other keys are judged.
  if (std::string why = reception.refuses(c.frequency_khz); !why.empty()) {
    left_out = true;
    return why;
  }
  std::string pol = get(e, "POLARIZATION");
  bool other_kind = false;
  // other_kind is set when the polarisation is of the kind the satellite's dish does not receive;
  // that entry is left out instead of being reported as unreadable.
  auto p = text::toPolarisation(pol, reception.polarisation, &other_kind);
  if (other_kind) {
    left_out = true;
    return text::otherKindReason(reception.polarisation);
  }
  if (!p) return "POLARIZATION is missing or none of HORIZONTAL, VERTICAL, LEFT, RIGHT";
  c.polarisation = *p;
  auto sr = text::toUnsigned(get(e, "SYMBOL_RATE"));
  if (!sr || *sr == 0) return "SYMBOL_RATE is missing or not a number";
  c.symbol_rate = text::symbolRate(static_cast<double>(*sr));
  // symbolRate gives 0 for a rate out of range, which is reported here.
  if (!c.symbol_rate) return "SYMBOL_RATE " + get(e, "SYMBOL_RATE") + " is out of range";
  std::string fec = get(e, "INNER_FEC");
  if (!fec.empty()) {
    int code = fecCode(fec);
    if (code < 0) return "INNER_FEC '" + fec + "' is unknown";
    c.fec = code;
    c.fec_text = fec;
  }
  std::string mod = text::upper(get(e, "MODULATION"));
  // A missing MODULATION or QPSK gives QPSK, and PSK/8 gives 8PSK; any other value becomes Other
  // and is never an error.
  c.modulation = mod.empty() || mod == "QPSK" ? Modulation::Qpsk : mod == "PSK/8" ? Modulation::Psk8 : Modulation::Other;
  std::string ro = text::upper(get(e, "ROLLOFF"));
  // 35 and AUTO are accepted and leave the carrier's roll-off at its default.
  if (ro == "25") c.rolloff = 0.25;
  else if (ro == "20") c.rolloff = 0.20;
  else if (!ro.empty() && ro != "35" && ro != "AUTO") return "ROLLOFF '" + ro + "' is unknown";
  return {};
}

}  // namespace

// Works in two passes: the first splits the file into sections and skips malformed lines, the
// second parses each section into a transponder or a service.
std::vector<Carrier> readDvbv5(const std::string& path, ListReport& report) {
  report.file = path;
  std::vector<Entry> entries;
  for (const auto& line : text::readLines(path)) {
    std::string t = text::trim(line.text);
    if (t.empty() || t[0] == '#') continue;
    if (t[0] == '[') {
      if (t.back() != ']') {
        report.skip(line.number, "section name without ']'");
        // A header without ']' still opens an entry, marked bad and counted once here.
        entries.push_back({line.number, "", {}, true});   // keeps its keys away from the previous section
        continue;
      }
      entries.push_back({line.number, text::trim(t.substr(1, t.size() - 2)), {}, false});
      continue;
    }
    size_t eq = t.find('=');
    if (eq == std::string::npos || text::trim(t.substr(0, eq)).empty()) {
      report.skip(line.number, "expected 'KEY = VALUE'");
      continue;
    }
    if (entries.empty()) {
      report.skip(line.number, "a key before the first [section]");
      continue;
    }
    // Keys are uppercased and trimmed, so keys that differ only in case fall together, and the
    // last value wins.
    entries.back().keys[text::upper(text::trim(t.substr(0, eq)))] = text::trim(t.substr(eq + 1));
  }

  CarrierGroups groups;
  std::map<std::tuple<uint32_t, int, uint32_t>, int> transponder_lines;
  int services = 0;
  for (const auto& e : entries) {
    if (e.bad) continue;   // an unreadable header, already counted
    if (e.keys.empty()) {
      report.skip(e.line, "[" + e.name + "] holds no keys");
      continue;
    }
    Carrier proto;
    bool left_out = false;
    std::string err = parseEntry(e, report.reception, proto, left_out);
    if (!err.empty()) {
      if (left_out) report.leaveOut(e.line, "[" + e.name + "] " + err);
      else report.skip(e.line, "[" + e.name + "] " + err);
      continue;
    }
    proto.origin = path + ":" + std::to_string(e.line);
    std::string sid = get(e, "SERVICE_ID");
    // A section without SERVICE_ID describes a bare transponder; a repeat with the same frequency,
    // polarisation and symbol rate is left out and names the first line.
    if (sid.empty()) {
      auto key = std::make_tuple(proto.frequency_khz, static_cast<int>(proto.polarisation), proto.symbol_rate);
      auto it = transponder_lines.find(key);
      if (it != transponder_lines.end()) {
        report.leaveOut(e.line, "[" + e.name + "] the same transponder as line " + std::to_string(it->second));
        continue;
      }
      transponder_lines.emplace(key, e.line);
      groups.at(proto);
      continue;
    }
    auto id = text::toUnsigned(sid);
    // Service ids are 16-bit: anything above 0xFFFF is skipped.
    if (!id || *id > 0xFFFF) {
      report.skip(e.line, "[" + e.name + "] SERVICE_ID '" + sid + "' is not a number");
      continue;
    }
    Service s;
    s.name = e.name;
    s.provider = get(e, "PROVIDER");
    s.service_id = static_cast<int>(*id);
    unsigned long video_pid = text::toUnsigned(get(e, "VIDEO_PID")).value_or(0);
    unsigned long audio_pid =
        text::toUnsigned(text::words(get(e, "AUDIO_PID")).empty() ? "" : text::words(get(e, "AUDIO_PID"))[0]).value_or(0);
    bool video = video_pid != 0, audio = audio_pid != 0;
    // A PID above 0x1FFF is stored as 0, yet its raw nonzero value still sets video or audio:
    // VIDEO_PID 9000 gives video_pid 0 and a TV service.
    s.video_pid = video_pid <= 0x1FFF ? static_cast<int>(video_pid) : 0;
    s.audio_pid = audio_pid <= 0x1FFF ? static_cast<int>(audio_pid) : 0;
    // PMT_PID keeps only its low 13 bits: 0x2001 becomes 1.
    s.pmt_pid = static_cast<int>(text::toUnsigned(get(e, "PMT_PID")).value_or(0) & 0x1FFF);
    // Video wins over audio; a service with neither is a data service.
    s.service_type = video ? kServiceTypeTv : audio ? kServiceTypeRadio : kServiceTypeData;
    groups.at(proto).services.push_back(std::move(s));
    ++services;
  }
  // Skips from the first pass and problems from the second are reported out of line order.
  report.sortProblems();
  report.services = services;
  // Counts every group, including transponders that carry no service.
  report.carriers = static_cast<int>(groups.size());
  return groups.take();
}

}  // namespace emu
