// VDR channels.conf and the older zap/szap channel lists.
#include <cctype>
#include <cmath>
#include <emulator/scenario/carrier_groups.h>
#include <emulator/scenario/lists.h>
#include <emulator/scenario/text.h>

namespace emu {

namespace {

// First number of a PID field such as "5101=27", "5101+5100=27", "5102=deu@3,5103=mis@3".
unsigned long firstPid(const std::string& field) {
  // Counts the leading decimal digits, so a field that starts with anything else yields 0. At most
  // nine digits reach stoul, so the value always fits: "5101=27" and "5101+5100=27" both give
  // 5101.
  size_t n = 0;
  while (n < field.size() && std::isdigit(static_cast<unsigned char>(field[n]))) ++n;
  return n ? std::stoul(field.substr(0, n > 9 ? 9 : n)) : 0;
}

// True when any ';'-separated group holds a ','-separated entry whose first number is not 0, so
// "0;5103" still counts as having audio.
bool anyPid(const std::string& field) {
  for (const auto& part : text::split(field, ';'))
    for (const auto& pid : text::split(part, ','))
      if (firstPid(pid) != 0) return true;
  return false;
}

// A PID as the model keeps it: 0 for none or one outside the 13 bits.
int pidOf(unsigned long pid) { return pid <= 0x1FFF ? static_cast<int>(pid) : 0; }

// A video PID makes TV; without one, any audio makes radio, and neither makes data.
int classify(unsigned long vpid, bool audio) {
  if (vpid != 0) return kServiceTypeTv;
  return audio ? kServiceTypeRadio : kServiceTypeData;
}

// VDR parameter string ("HC23M5O35S1"): letters each followed by an optional number.
// other_kind: the polarisation is of the kind the satellite's dish does not receive.
std::string parseParameters(const std::string& p, PolarisationKind kind, Carrier& c, bool& other_kind) {
  // Set by any of H, V, L or R; a string without one is refused at the end even when every other
  // letter parsed.
  bool pol = false;
  size_t i = 0;
  while (i < p.size()) {
    // Letters are upper-cased, so "h23" reads like "H23". A digit in letter position falls to the
    // default case and is refused there.
    char k = static_cast<char>(std::toupper(static_cast<unsigned char>(p[i++])));
    size_t b = i;
    while (i < p.size() && std::isdigit(static_cast<unsigned char>(p[i]))) ++i;
    std::string num = p.substr(b, i - b);
    // -1 marks a letter with no number; at most nine digits are converted, so stol cannot
    // overflow. "C910" gives v = 910.
    long v = num.empty() ? -1 : std::stol(num.substr(0, 9));
    switch (k) {
      case 'H': case 'V': case 'L': case 'R': {
        // other_kind is set when the letter is of the kind the dish does not receive; the caller
        // leaves such lines out, so the Horizontal fallback never reaches a kept line.
        auto side = text::toPolarisation(std::string(1, k), kind, &other_kind);
        c.polarisation = side.value_or(Polarisation::Horizontal);
        pol = true;
        break;
      }
      case 'C': {
        // The rate is written without its slash: C23 is 2/3 with code 2. The rates 3/5, 9/10 and
        // AUTO keep their text but get code 0, the same code as NONE.
        static const struct { long v; int code; const char* text; } rates[] = {
            {0, 0, "NONE"}, {12, 1, "1/2"}, {23, 2, "2/3"}, {34, 3, "3/4"}, {45, 4, "4/5"}, {56, 5, "5/6"},
            {67, 6, "6/7"}, {78, 7, "7/8"}, {89, 8, "8/9"}, {35, 0, "3/5"}, {910, 0, "9/10"}, {999, 0, "AUTO"}};
        bool found = false;
        for (const auto& r : rates)
          if (r.v == v) { c.fec = r.code; c.fec_text = r.text; found = true; }
        // Also reached by a bare 'C' (v = -1), which matches no row.
        if (!found) return "FEC 'C" + num + "' is unknown";
        break;
      }
      case 'M':
        // M2 is QPSK, M5 is 8PSK; any other number, or none, is Other.
        c.modulation = v == 2 ? Modulation::Qpsk : v == 5 ? Modulation::Psk8 : Modulation::Other;
        break;
      case 'O':
        // O25 and O20 give 0.25 and 0.20; O35, any other number or none gives 0.35.
        c.rolloff = v == 25 ? 0.25 : v == 20 ? 0.20 : 0.35;
        break;
      case 'S':
        // A bare 'S' (v = -1) is refused here as well.
        if (v != 0 && v != 1) return "system 'S" + num + "' is unknown";
        c.system = v == 1 ? DeliverySystem::DvbS2 : DeliverySystem::DvbS;
        break;
      default:
        if (!std::isalpha(static_cast<unsigned char>(k))) return std::string("unexpected '") + k + "' in the parameters";
        break;   // inversion, stream id, ...: not modelled
    }
  }
  // An empty string means success; a message returned earlier leaves c partly filled, and the
  // caller discards it.
  return pol ? std::string() : "no polarisation in the parameters";
}

// "S19.2E" -> 192, "S5.0W" -> -50; none for a source that is not a satellite.
std::optional<int> satelliteSource(const std::string& s) {
  // A source needs at least 'S', one digit and a side letter, so "SE" is refused.
  if (s.size() < 3 || s[0] != 'S') return std::nullopt;
  char side = s.back();
  if (side != 'E' && side != 'W') return std::nullopt;
  auto deg = text::toDouble(s.substr(1, s.size() - 2));
  if (!deg) return std::nullopt;
  // lround keeps 19.2, held as 19.1999..., from truncating to 191.
  int tenths = static_cast<int>(std::lround(*deg * 10));
  return side == 'W' ? -tenths : tenths;
}

std::optional<unsigned long> number(const std::string& s) {
  auto v = text::toUnsigned(text::trim(s));
  // Whitespace around the value is trimmed; values above 0xFFFFFFFF are refused, so a value passes
  // only if it fits 32 bits.
  if (!v || *v > 0xFFFFFFFFul) return std::nullopt;
  return static_cast<unsigned long>(*v);
}

}  // namespace

// Fields used: 0 name, 1 frequency, 2 parameters, 3 source, 4 symbol rate, 5 video PIDs, 6 audio
// PIDs, 9 SID, 10 NID, 11 TID. report.skip counts lines that cannot be read, report.leaveOut lines
// that were read but are not wanted.
std::vector<Carrier> readVdrChannels(const std::string& path, int orbital_position, ListReport& report) {
  report.file = path;
  CarrierGroups groups;
  int kept = 0;
  for (const auto& line : text::readLines(path)) {
    std::string t = text::trim(line.text);
    // Lines starting with ':' are group separators.
    if (t.empty() || t[0] == ':' || t[0] == '#') continue;   // group separators and comments
    auto f = text::split(t, ':');
    // Thirteen or more fields pass; fields past the twelfth are not used.
    if (f.size() < 13) {
      report.skip(line.number, "expected 13 ':'-separated fields, found " + std::to_string(f.size()));
      continue;
    }
    auto src = satelliteSource(f[3]);
    if (!src) {
      report.leaveOut(line.number, "source '" + f[3] + "' is not a satellite");
      continue;
    }
    // Positions are in tenths of a degree with west negative, as satelliteSource returns them, so
    // 192 keeps the "S19.2E" lines.
    if (*src != orbital_position) {
      report.leaveOut(line.number, "another satellite (" + f[3] + ")");
      continue;
    }
    auto freq = text::toDouble(f[1]);
    auto sr = text::toDouble(f[4]);
    auto sid = number(f[9]), nid = number(f[10]), tid = number(f[11]);
    if (!freq || *freq <= 0) { report.skip(line.number, "frequency '" + f[1] + "' is not a number"); continue; }
    if (!sr || *sr <= 0) { report.skip(line.number, "symbol rate '" + f[4] + "' is not a number"); continue; }
    if (!sid || !nid || !tid) { report.skip(line.number, "SID, NID or TID is not a number"); continue; }
    Carrier proto;
    bool other_kind = false;
    std::string err = parseParameters(f[2], report.reception.polarisation, proto, other_kind);
    if (!err.empty()) { report.skip(line.number, err); continue; }
    proto.frequency_khz = text::frequencyKhz(*freq);
    proto.symbol_rate = text::symbolRate(*sr);
    if (!proto.symbol_rate) { report.skip(line.number, "symbol rate '" + f[4] + "' is out of range"); continue; }
    // The band check runs before the polarisation-kind check, so a line failing both is reported
    // as out of band.
    if (std::string why = report.reception.refuses(proto.frequency_khz); !why.empty()) {
      report.leaveOut(line.number, why);
      continue;
    }
    if (other_kind) { report.leaveOut(line.number, text::otherKindReason(report.reception.polarisation)); continue; }
    proto.transport_stream_id = static_cast<int>(*tid);
    proto.original_network_id = static_cast<int>(*nid);
    proto.origin = path + ":" + std::to_string(line.number);

    Service s;
    std::string name = f[0];
    // Done after the split on ':', so the restored colons cannot break the fields.
    for (char& ch : name) if (ch == '|') ch = ':';   // VDR writes colons of names as '|'
    size_t semi = name.find(';');
    // Everything after the first ';' is the provider: "Das Erste;ARD" gives provider "ARD" and
    // name "Das Erste".
    if (semi != std::string::npos) {
      s.provider = name.substr(semi + 1);
      name.erase(semi);
    }
    // "long name,short name"; a decimal comma belongs to the name ("NDR 90,3").
    for (size_t comma = name.find(','); comma != std::string::npos; comma = name.find(',', comma + 1)) {
      bool decimal = comma > 0 && comma + 1 < name.size() && std::isdigit(static_cast<unsigned char>(name[comma - 1])) &&
                     std::isdigit(static_cast<unsigned char>(name[comma + 1]));
      if (!decimal) {
        name.erase(comma);
        break;
      }
    }
    s.name = text::trim(name);
    if (s.name.empty()) { report.skip(line.number, "service without a name"); continue; }
    // The raw first PID decides the type, so a video PID above 0x1FFF still makes TV although the
    // stored video PID becomes 0.
    s.service_type = classify(firstPid(f[5]), anyPid(f[6]));
    s.service_id = static_cast<int>(*sid);
    s.video_pid = pidOf(firstPid(f[5]));
    s.audio_pid = pidOf(firstPid(f[6]));
    // groups.at gives the group for this prototype carrier; groups.size() later gives the carrier
    // count and take() returns the carriers with their services.
    groups.at(proto).services.push_back(std::move(s));
    ++kept;
  }
  report.services = kept;
  report.carriers = static_cast<int>(groups.size());
  return groups.take();
}

// zap lines carry no NID or TID, so those stay at Carrier's defaults; field 3 is compared with
// zap_satellite.
std::vector<Carrier> readZapChannels(const std::string& path, int zap_satellite, ListReport& report) {
  report.file = path;
  CarrierGroups groups;
  int kept = 0;
  for (const auto& line : text::readLines(path)) {
    std::string t = text::trim(line.text);
    if (t.empty() || t[0] == '#') continue;
    auto f = text::split(t, ':');
    // Exactly eight fields; a name holding ':' makes more and the line is skipped.
    if (f.size() != 8) {
      report.skip(line.number, "expected 'name:freq:pol:sat:sr:vpid:apid:sid', found " + std::to_string(f.size()) + " fields");
      continue;
    }
    auto freq = text::toDouble(f[1]);
    bool other_kind = false;
    auto pol = text::toPolarisation(f[2], report.reception.polarisation, &other_kind);
    auto sat = number(f[3]);
    auto sr = text::toDouble(f[4]);
    auto vpid = number(f[5]), apid = number(f[6]), sid = number(f[7]);
    // A polarisation of the other kind is not an error here: the line is read and left out further
    // down, after the satellite and band checks.
    if (!freq || *freq <= 0 || (!pol && !other_kind) || !sat || !sr || *sr <= 0 || !vpid || !apid || !sid) {
      report.skip(line.number, "a field is not a number or the polarisation is none of h, v, l, r");
      continue;
    }
    if (static_cast<int>(*sat) != zap_satellite) {
      report.leaveOut(line.number, "another satellite (sat " + f[3] + ")");
      continue;
    }
    Carrier proto;
    proto.frequency_khz = text::frequencyKhz(*freq);
    // pol is empty only on other-kind lines, and those are left out below before the carrier is
    // used.
    proto.polarisation = pol.value_or(Polarisation::Horizontal);
    proto.symbol_rate = text::symbolRate(*sr);
    if (!proto.symbol_rate) { report.skip(line.number, "symbol rate '" + f[4] + "' is out of range"); continue; }
    if (std::string why = report.reception.refuses(proto.frequency_khz); !why.empty()) {
      report.leaveOut(line.number, why);
      continue;
    }
    if (other_kind) { report.leaveOut(line.number, text::otherKindReason(report.reception.polarisation)); continue; }
    proto.origin = path + ":" + std::to_string(line.number);
    Service s;
    s.name = text::trim(f[0]);
    if (s.name.empty()) { report.skip(line.number, "service without a name"); continue; }
    s.service_type = classify(*vpid, *apid != 0);
    s.service_id = static_cast<int>(*sid);
    s.video_pid = pidOf(*vpid);
    s.audio_pid = pidOf(*apid);
    groups.at(proto).services.push_back(std::move(s));
    ++kept;
  }
  report.services = kept;
  report.carriers = static_cast<int>(groups.size());
  return groups.take();
}

}  // namespace emu
