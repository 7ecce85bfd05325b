/*
 * Reads a TOML scenario, or a dish file with its RF parts left out, into a Scenario. Table wraps
 * each TOML table, refuses unknown keys and gives typed getters that throw ScenarioError with the
 * offending line. parseFile reads [rf] and [knobs], then each [[satellite]]: its LNB, an optional
 * dtv-scan-tables list, its [[list]] entries merged carrier by carrier, its feeds and known marks,
 * then the feed placement check, sorting and overlap notes. [tuned] is read only after every
 * satellite exists, because it looks up a satellite and a carrier, and the fault rules come last.
 */
#include <emulator/scenario/loader.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <toml++/toml.h>
#include <emulator/scenario/dtv_scan_tables.h>
#include <emulator/scenario/lists.h>
#include <emulator/scenario/text.h>
#include <emulator/tuner/fault_plan.h>
#include <emulator/tuner/knobs.h>

namespace emu {

namespace fs = std::filesystem;

namespace {

// Tolerance within which a frequency of the scenario names a carrier of the lists.
constexpr uint32_t kSameTransponderKhz = 2000;

int lineOf(const toml::node& n) { return static_cast<int>(n.source().begin.line); }

// One TOML table with its allowed keys and typed getters that refuse bad values with their line.
class Table {
public:
  // file_ is kept by reference, so the string passed as file must outlive the Table; where_ is
  // copied and prefixes every message.
  Table(const toml::table& t, std::string where, const std::string& file) : t_(t), where_(std::move(where)), file_(file) {}

  // Throws at the first key of the table not in keys, reporting that key's own line.
  void allow(std::initializer_list<const char*> keys) const {
    for (auto&& [k, v] : t_) {
      bool ok = false;
      for (const char* a : keys) ok = ok || k.str() == a;
      if (!ok) throw ScenarioError(file_, static_cast<int>(k.source().begin.line),
                                   "unknown key '" + std::string(k.str()) + "' in " + where_);
    }
  }
  bool has(const char* key) const { return t_.contains(key); }
  int line() const { return lineOf(t_); }
  // Uses the key's line when the key exists, else the table's, so a range error points at the
  // value itself.
  [[noreturn]] void fail(const char* key, const std::string& what) const {
    const toml::node* n = t_.get(key);
    throw ScenarioError(file_, n ? lineOf(*n) : line(), where_ + " " + key + ": " + what);
  }
  [[noreturn]] void missing(const char* key) const {
    throw ScenarioError(file_, line(), where_ + ": '" + key + "' is missing");
  }

  // value_exact refuses a float, so 3.0 fails where an integer is wanted. Bounds are inclusive; an
  // absent optional key gives nullopt without any range check.
  std::optional<int64_t> integer(const char* key, int64_t lo, int64_t hi, bool required = false) const {
    const toml::node* n = t_.get(key);
    if (!n) { if (required) missing(key); return std::nullopt; }
    auto v = n->value_exact<int64_t>();
    if (!v) fail(key, "expected an integer");
    if (*v < lo || *v > hi) fail(key, std::to_string(*v) + " is outside " + std::to_string(lo) + ".." + std::to_string(hi));
    return v;
  }
  std::optional<double> number(const char* key, double lo, double hi, bool required = false) const {
    const toml::node* n = t_.get(key);
    if (!n) { if (required) missing(key); return std::nullopt; }
    std::optional<double> v;
    // Integers are accepted as numbers too, so 60 and 60.5 both read; inf and nan are refused.
    if (auto i = n->value_exact<int64_t>()) v = static_cast<double>(*i);
    else if (auto d = n->value_exact<double>()) v = *d;
    if (!v || !std::isfinite(*v)) fail(key, "expected a number");
    if (*v < lo || *v > hi) {
      std::ostringstream os;
      os << *v << " is outside " << lo << ".." << hi;
      fail(key, os.str());
    }
    return v;
  }
  std::optional<std::string> string(const char* key, bool required = false) const {
    const toml::node* n = t_.get(key);
    if (!n) { if (required) missing(key); return std::nullopt; }
    auto v = n->value_exact<std::string>();
    if (!v) fail(key, "expected a string");
    return v;
  }
  std::optional<bool> boolean(const char* key) const {
    const toml::node* n = t_.get(key);
    if (!n) return std::nullopt;
    auto v = n->value_exact<bool>();
    if (!v) fail(key, "expected true or false");
    return v;
  }
  // nullptr when the key is absent; a present value that is not a table throws.
  const toml::table* table(const char* key) const {
    const toml::node* n = t_.get(key);
    if (!n) return nullptr;
    if (!n->is_table()) fail(key, "expected a table");
    return n->as_table();
  }
  // An array of tables ([[key]] or [ {..}, {..} ]).
  std::vector<const toml::table*> tables(const char* key) const {
    std::vector<const toml::table*> out;
    const toml::node* n = t_.get(key);
    if (!n) return out;
    // An empty array gives an empty vector, as an absent key does; each element that is not a
    // table is reported at its own line.
    const toml::array* a = n->as_array();
    if (!a) fail(key, "expected an array of tables");
    for (const auto& e : *a) {
      if (!e.is_table()) throw ScenarioError(file_, lineOf(e), where_ + " " + key + ": expected a table");
      out.push_back(e.as_table());
    }
    return out;
  }
  // Each string comes with its line so a later check can throw at that element, as the faults loop
  // does.
  std::vector<std::pair<std::string, int>> strings(const char* key) const {
    std::vector<std::pair<std::string, int>> out;
    const toml::node* n = t_.get(key);
    if (!n) return out;
    const toml::array* a = n->as_array();
    if (!a) fail(key, "expected an array of strings");
    for (const auto& e : *a) {
      auto s = e.value_exact<std::string>();
      if (!s) throw ScenarioError(file_, lineOf(e), where_ + " " + key + ": expected a string");
      out.emplace_back(*s, lineOf(e));
    }
    return out;
  }
  const toml::node* node(const char* key) const { return t_.get(key); }
  const std::string& file() const { return file_; }

private:
  const toml::table& t_;
  std::string where_;
  const std::string& file_;
};

// "H"/"V" on a linear satellite, "L"/"R" on a circular one.
Polarisation polarisation(const Table& t, const char* key, const Satellite& sat) {
  // The key is required, so *s holds a value below; passing nullptr means a letter of the other
  // kind is simply refused.
  auto s = t.string(key, true);
  auto p = text::toPolarisation(*s, sat.polarisation_kind, nullptr);
  if (!p)
    t.fail(key, "'" + *s + "' is neither " +
                    (sat.polarisation_kind == PolarisationKind::Circular ? "\"L\" nor \"R\" (circular satellite)"
                                                                         : "\"H\" nor \"V\""));
  return *p;
}

// A frequency at the dish within what the satellite's LNB receives.
uint32_t bandFrequency(const Table& t, const char* key, const Satellite& sat) {
  // The allowed range is the LNB's reach in MHz, 10 700..12 750 on a universal LNB; 11 778.5
  // becomes 11 778 500 kHz.
  FrequencyRange r = reachOf(sat.lnb);
  double mhz = *t.number(key, r.low_khz / 1000.0, r.high_khz / 1000.0, true);
  return static_cast<uint32_t>(std::lround(mhz * 1000));
}

// lnb = "universal" | "single" | "single:11250" | "cband" | "9750,10600,11700", or an inline table:
// { kind = "single", lof_khz = 11250000 } or { lof_low_khz, lof_high_khz, threshold_khz } (custom).
Lnb readLnb(const Table& sat_table, const std::string& sat_name, const std::string& file) {
  // Only called when the satellite has 'lnb', so n is not null.
  const toml::node* n = sat_table.node("lnb");
  if (auto s = n->value_exact<std::string>()) {
    std::string why;
    auto l = lnbFromText(*s, &why);
    if (!l) sat_table.fail("lnb", why);
    return *l;
  }
  if (!n->is_table()) sat_table.fail("lnb", "expected a name such as \"single:11250\" or a table");
  Table lt(*n->as_table(), "lnb of " + sat_name, file);
  lt.allow({"kind", "lof_khz", "lof_low_khz", "lof_high_khz", "threshold_khz"});
  // A table without 'kind' is custom.
  std::string kind = lt.string("kind").value_or("custom");
  if (kind == "single" || kind == "cband") {
    for (const char* k : {"lof_low_khz", "lof_high_khz", "threshold_khz"})
      if (lt.has(k)) lt.fail(k, "a " + kind + " LNB has one oscillator: give 'lof_khz'");
    // lof_khz is optional: single defaults to 10 750 000 kHz, cband to 5 150 000 kHz.
    auto lo = lt.integer("lof_khz", 1000000, 20000000);
    if (kind == "single") return singleLnb(static_cast<uint32_t>(lo.value_or(10750000)));
    return cbandLnb(static_cast<uint32_t>(lo.value_or(5150000)));
  }
  if (kind != "custom" && kind != "universal")
    lt.fail("kind", "'" + kind + "' is none of universal, single, cband, custom");
  if (lt.has("lof_khz")) lt.fail("lof_khz", "goes with a single or cband LNB");
  Lnb l = universalLnb();
  if (kind == "universal") {
    for (const char* k : {"lof_low_khz", "lof_high_khz", "threshold_khz"})
      if (lt.has(k)) lt.fail(k, "a universal LNB has its own oscillators (kind = \"custom\" sets them)");
    return l;
  }
  // Custom values start from the universal ones, so a key left out keeps 9 750 000, 10 600 000 or
  // 11 700 000 kHz.
  l.lof_low_khz = static_cast<uint32_t>(lt.integer("lof_low_khz", 1000000, 20000000).value_or(l.lof_low_khz));
  l.lof_high_khz = static_cast<uint32_t>(lt.integer("lof_high_khz", 1000000, 20000000).value_or(l.lof_high_khz));
  l.threshold_khz = static_cast<uint32_t>(lt.integer("threshold_khz", 1000000, 20000000).value_or(l.threshold_khz));
  if (l.lof_low_khz > l.lof_high_khz) lt.fail("lof_low_khz", "lies above lof_high_khz");
  const Lnb u = universalLnb();
  // A custom table that only restates the universal figures stays Universal: { lof_low_khz =
  // 9750000 } alone gives a universal LNB.
  bool same = l.lof_low_khz == u.lof_low_khz && l.lof_high_khz == u.lof_high_khz && l.threshold_khz == u.threshold_khz;
  if (!same) l.kind = LnbKind::Custom;
  return l;
}

int switchPort(const Table& t) {
  const toml::node* n = t.node("diseqc_port");
  if (!n) t.missing("diseqc_port");
  if (auto s = n->value_exact<std::string>()) {
    // "A".."D" map to 0..3; otherwise an integer 0..3 is required.
    if (s->size() == 1 && (*s)[0] >= 'A' && (*s)[0] <= 'D') return (*s)[0] - 'A';
    t.fail("diseqc_port", "'" + *s + "' is not a port A..D or 0..3");
  }
  return static_cast<int>(*t.integer("diseqc_port", 0, 3, true));
}

int serviceTypeOf(const Table& t) {
  const toml::node* n = t.node("type");
  // An absent type means TV; otherwise the letters T, R, D or a code 0..255.
  if (!n) return kServiceTypeTv;
  if (auto s = n->value_exact<std::string>()) {
    if (*s == "T") return kServiceTypeTv;
    if (*s == "R") return kServiceTypeRadio;
    if (*s == "D") return kServiceTypeData;
    t.fail("type", "'" + *s + "' is not T, R, D or a service type code");
  }
  return static_cast<int>(*t.integer("type", 0, 255));
}

std::string resolve(const std::string& scenario_path, const std::string& rel) {
  fs::path p(rel);
  if (p.is_absolute()) return p.string();
  // Relative paths are taken from the scenario file's folder: "../lists/x.conf" given in
  // "s/a.toml" becomes "lists/x.conf".
  return (fs::path(scenario_path).parent_path() / p).lexically_normal().string();
}

// Absolute difference of two unsigned values without wrap.
uint32_t distance(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }

// Adds list carriers to a satellite; a carrier already there (same polarisation, within 2 MHz)
// takes the new services it lacks instead of appearing twice.
void merge(Satellite& sat, std::vector<Carrier>&& carriers, std::vector<std::string>& notes) {
  for (auto& c : carriers) {
    Carrier* same = nullptr;
    for (auto& e : sat.carriers)
      if (e.polarisation == c.polarisation && distance(e.frequency_khz, c.frequency_khz) <= kSameTransponderKhz) same = &e;
    if (!same) {
      sat.carriers.push_back(std::move(c));
      continue;
    }
    // A service of the same name is the same service; one without an id takes the new list's id.
    std::vector<bool> claimed(same->services.size(), false);
    int added = 0;
    for (auto& s : c.services) {
      size_t i = 0;
      for (; i < claimed.size(); ++i) {
        Service& x = same->services[i];
        if (claimed[i] || x.name != s.name) continue;
        // A name matches when both ids agree or either is 0; a same-named service with a different
        // nonzero id is another service and is appended.
        if (x.service_id == s.service_id || x.service_id == 0 || s.service_id == 0) break;
      }
      if (i < claimed.size()) {
        claimed[i] = true;
        Service& x = same->services[i];
        // The existing entry keeps its id and provider, only empty ones are filled, and known is
        // OR'd.
        if (!x.service_id) x.service_id = s.service_id;
        if (x.provider.empty()) x.provider = s.provider;
        x.known = x.known || s.known;
        continue;
      }
      same->services.push_back(std::move(s));
      ++added;
    }
    // One note per merged carrier, naming both origins and how many services it gained.
    notes.push_back(c.origin + ": the same transponder as " + same->origin + " (" + std::to_string(added) +
                    " services added to it)");
  }
}

Carrier readFeed(const Table& t, const std::string& file, const Satellite& sat) {
  t.allow({"frequency_mhz", "polarisation", "symbol_rate_ksps", "fec", "system", "modulation", "rolloff",
           "esno_db", "known", "services", "transport_stream_id"});
  Carrier c;
  // listed = false marks a feed: noteOverlaps skips such carriers and checkFeedPlacement checks
  // only them.
  c.listed = false;
  c.frequency_khz = bandFrequency(t, "frequency_mhz", sat);
  c.polarisation = polarisation(t, "polarisation", sat);
  // Given in kS/s, stored in S/s: 27500 becomes 27 500 000.
  c.symbol_rate = static_cast<uint32_t>(std::lround(*t.number("symbol_rate_ksps", 1000, 45000, true) * 1000));
  std::string fec = t.string("fec").value_or("3/4");
  c.fec = fecCode(fec);
  if (c.fec < 0) t.fail("fec", "'" + fec + "' is not a code rate such as \"3/4\"");
  c.fec_text = fec;
  std::string sys = t.string("system").value_or("DVB-S");
  if (sys != "DVB-S" && sys != "DVB-S2") t.fail("system", "'" + sys + "' is neither \"DVB-S\" nor \"DVB-S2\"");
  c.system = sys == "DVB-S2" ? DeliverySystem::DvbS2 : DeliverySystem::DvbS;
  // The default modulation follows the system, 8PSK for DVB-S2 and QPSK for DVB-S; DVB-S with 8PSK
  // is refused below.
  std::string mod = t.string("modulation").value_or(c.system == DeliverySystem::DvbS2 ? "8PSK" : "QPSK");
  if (mod != "QPSK" && mod != "8PSK") t.fail("modulation", "'" + mod + "' is neither \"QPSK\" nor \"8PSK\"");
  if (c.system == DeliverySystem::DvbS && mod != "QPSK") t.fail("modulation", "DVB-S carries QPSK only");
  c.modulation = mod == "8PSK" ? Modulation::Psk8 : Modulation::Qpsk;
  // Roll-off is accepted from 0.2 to 0.35, default 0.35.
  c.rolloff = t.number("rolloff", 0.2, 0.35).value_or(0.35);
  if (auto e = t.number("esno_db", -10, 40)) { c.esno_db = *e; c.esno_given = true; }
  c.known = t.boolean("known").value_or(false);
  c.transport_stream_id = static_cast<int>(t.integer("transport_stream_id", 1, 65535).value_or(0));
  // origin is "file:line"; checkFeedPlacement reads the line back from after the last ':'.
  c.origin = file + ":" + std::to_string(t.line());
  for (const toml::table* st : t.tables("services")) {
    Table s(*st, "service of the feed at " + c.origin, file);
    s.allow({"name", "provider", "type", "service_id", "known"});
    Service v;
    v.name = *s.string("name", true);
    if (v.name.empty()) s.fail("name", "is empty");
    v.provider = s.string("provider").value_or("");
    v.service_type = serviceTypeOf(s);
    v.service_id = static_cast<int>(s.integer("service_id", 1, 65535).value_or(0));
    // A service without its own 'known' takes the feed's.
    v.known = s.boolean("known").value_or(c.known);
    c.services.push_back(std::move(v));
  }
  return c;
}

void readListEntry(const Table& t, Satellite& sat, Scenario& sc, const std::string& file) {
  t.allow({"file", "transponders", "services", "format", "unmatched", "zap_satellite", "known"});
  ListRequest rq;
  rq.orbital_position = sat.orbital_position;
  rq.reception = Reception{sat.lnb, sat.polarisation_kind};
  // Exactly one of the two keys is allowed; both or neither throws.
  if (t.has("file") == t.has("transponders"))
    throw ScenarioError(file, t.line(), "a list names either 'file' or 'transponders' (with 'services')");
  if (t.has("file")) {
    rq.file = resolve(file, *t.string("file"));
    if (t.has("services")) t.fail("services", "goes with 'transponders', not with 'file'");
  } else {
    rq.file = resolve(file, *t.string("transponders"));
    // 'transponders' always means a transponder table; a 'format' given with it must name the
    // same.
    rq.format = ListFormat::TransponderTable;
    if (auto s = t.string("services")) rq.services = resolve(file, *s);
  }
  if (auto f = t.string("format")) {
    auto fmt = formatByName(*f);
    if (!fmt) t.fail("format", "'" + *f + "' is not one of " + formatNames());
    if (t.has("transponders") && *fmt != ListFormat::TransponderTable) t.fail("format", std::string("'transponders' is a ") + formatName(ListFormat::TransponderTable) + " table");
    rq.format = *fmt;
  }
  std::string um = t.string("unmatched").value_or("ignore");
  if (um != "ignore" && um != "feeds") t.fail("unmatched", "'" + um + "' is neither \"ignore\" nor \"feeds\"");
  rq.unmatched = um == "feeds" ? Unmatched::Feeds : Unmatched::Ignore;
  // zap_satellite defaults to 0 and is read only by zap lists.
  rq.zap_satellite = static_cast<int>(t.integer("zap_satellite", 0, 3).value_or(0));
  bool known = t.boolean("known").value_or(false);

  ListResult r;
  try {
    r = emu::readList(rq);
  } catch (const ScenarioError& e) {
    // A list that cannot be opened at all is the scenario's mistake: point at its line.
    if (e.line() > 0) throw;
    // The error's file names the services file when that one failed; otherwise the table key is
    // blamed.
    const char* key = t.has("file") ? "file" : e.file() == rq.services ? "services" : "transponders";
    t.fail(key, "'" + e.file() + "': " + e.reason());
  }
  for (auto& rep : r.reports) {
    // Unreadable and left-out entries both count as dropped; each report's problems follow its
    // summary in the notes, indented.
    sc.entries_dropped += rep.skipped + rep.left_out;
    sc.notes.push_back(rep.summary());
    for (auto& p : rep.problems) sc.notes.push_back("  " + p.text);
  }
  auto mark = [&](std::vector<Carrier>& cs) {
    for (auto& c : cs) {
      // known only adds: a carrier or service already known stays known.
      c.known = c.known || known;
      for (auto& s : c.services) s.known = s.known || known;
    }
  };
  mark(r.carriers);
  mark(r.feeds);
  // Carriers are merged before feeds, so a service of a feed can join a listed carrier at the same
  // place.
  merge(sat, std::move(r.carriers), sc.notes);
  merge(sat, std::move(r.feeds), sc.notes);
}

void readKnown(const Table& t, Satellite& sat) {
  t.allow({"frequency_mhz", "polarisation", "services"});
  uint32_t f = bandFrequency(t, "frequency_mhz", sat);
  Polarisation p = polarisation(t, "polarisation", sat);
  // find matches within 2 MHz; the const_cast lets the marks be set through the returned pointer.
  Carrier* c = const_cast<Carrier*>(sat.find(f, p, kSameTransponderKhz));
  if (!c) throw ScenarioError(t.file(), t.line(), "known transponder " + std::to_string(f / 1000.0) + " " +
                              polarisationLetter(p, sat.polarisation_kind) + " is not on " + sat.name);
  auto names = t.strings("services");
  // Without 'services' the whole transponder and all its services become known.
  if (names.empty()) {
    c->known = true;
    for (auto& s : c->services) s.known = true;
    return;
  }
  for (auto& [name, line] : names) {
    bool found = false;
    // Every service of that name is marked; a name matching none throws at the name's own line.
    for (auto& s : c->services)
      if (s.name == name) { s.known = true; found = true; }
    if (!found) throw ScenarioError(t.file(), line, "service '" + name + "' is not on the transponder at " + c->origin);
  }
}

// Two list carriers of one polarisation whose occupied bands ((1 + roll-off) x SR)
// overlap: kept both, as the lists give them (the tuner's interference decides
// which of them locks), and noted.
void noteOverlaps(const Satellite& sat, std::vector<std::string>& notes) {
  for (size_t i = 0; i < sat.carriers.size(); ++i)
    for (size_t j = i + 1; j < sat.carriers.size(); ++j) {
      const Carrier& a = sat.carriers[i];
      const Carrier& b = sat.carriers[j];
      // Only pairs of listed carriers on one polarisation are compared; feeds are left to
      // checkFeedPlacement.
      if (!a.listed || !b.listed || a.polarisation != b.polarisation) continue;
      // symbol_rate is in S/s, so /1000 gives kHz and /2 the half-widths. Example: two 27 500 kS/s
      // carriers with roll-off 0.35 occupy 37 125 kHz each; halves is 37 125 kHz, so 30 000 kHz
      // apart they overlap by 7 125 kHz, noted as "by 7.125 MHz".
      double halves = (a.symbol_rate * (1 + a.rolloff) + b.symbol_rate * (1 + b.rolloff)) / 1000.0 / 2;   // kHz
      double overlap = halves - distance(a.frequency_khz, b.frequency_khz);
      if (overlap <= 0) continue;
      char mid[120];
      std::snprintf(mid, sizeof mid, ": %.3f MHz %s %u kS/s overlaps %.3f MHz %u kS/s of ", a.frequency_khz / 1000.0,
                    polarisationLetter(a.polarisation, sat.polarisation_kind), a.symbol_rate / 1000, b.frequency_khz / 1000.0,
                    b.symbol_rate / 1000);
      char by[40];
      std::snprintf(by, sizeof by, " by %.3f MHz", overlap / 1000);
      notes.push_back(a.origin + mid + b.origin + by);
    }
}

void checkFeedPlacement(const Satellite& sat, const std::string& file) {
  for (const auto& f : sat.carriers) {
    if (f.listed) continue;
    // Each feed is compared with every other carrier of its polarisation, listed or not, so two
    // feeds may not overlap either.
    for (const auto& c : sat.carriers) {
      if (&c == &f || c.polarisation != f.polarisation) continue;
      // Occupied bandwidths (1 + roll-off) x SR must not overlap.
      double half = (c.symbol_rate * (1 + c.rolloff) + f.symbol_rate * (1 + f.rolloff)) / 2000.0;   // kHz
      // Strict less-than: occupied bands that just touch pass. Unlike an overlap between list
      // carriers, a feed overlap stops loading.
      if (distance(c.frequency_khz, f.frequency_khz) < half)
        throw ScenarioError(file, std::atoi(f.origin.c_str() + f.origin.rfind(':') + 1),
                            "the feed at " + std::to_string(f.frequency_khz / 1000.0) + " MHz overlaps the carrier of " +
                            c.origin);
    }
  }
}

// A list of Debian's dtv-scan-tables named by 'satellite_list': its path, and the position, name,
// LNB and polarisation kind it gives where the scenario gives none.
std::string readSatelliteList(const Table& t, Satellite& sat, bool lnb_given, bool kind_given) {
  std::string name = *t.string("satellite_list");
  std::string path;
  try {
    // A failed lookup is reported at the satellite_list key with the lookup's own file and reason.
    path = dtvScanTablesPath(name, dtvScanTablesFolder());
  } catch (const ScenarioError& e) {
    t.fail("satellite_list", e.file() + ": " + e.reason());
  }
  if (!t.has("position")) {
    // The position comes from the list name when the scenario gives none; a name without one
    // throws.
    auto pos = orbitalPositionOfName(name);
    if (!pos) t.fail("satellite_list", "'" + name + "' names no orbital position: give 'position'");
    sat.orbital_position = *pos;
  }
  if (!t.has("name")) sat.name = name;
  // chooseLnb's choice is used only for what the scenario left out.
  LnbChoice choice = chooseLnb(surveyDvbv5(path), sat.orbital_position);
  if (!lnb_given) sat.lnb = choice.lnb;
  if (!kind_given) {
    sat.polarisation_kind = choice.polarisation;
    if (lnb_given) {   // the kind most entries this LNB receives have
      std::vector<SurveyedEntry> within;
      // refuses looks only at the LNB, so the Linear kind here does not change which entries
      // count.
      Reception r{sat.lnb, PolarisationKind::Linear};
      for (const auto& e : surveyDvbv5(path))
        if (r.refuses(e.frequency_khz).empty()) within.push_back(e);
      int circular = 0;
      for (const auto& e : within) circular += e.circular;
      // A strict majority is needed: 3 circular of 5 gives Circular, while 2 of 4, or no entries
      // at all, gives Linear.
      sat.polarisation_kind = 2 * circular > static_cast<int>(within.size()) ? PolarisationKind::Circular
                                                                              : PolarisationKind::Linear;
    }
  }
  return path;
}

// A dish file (real_dish) has no RF part: no feeds, no known transponders, lists optional,
// and every service of its lists is one the receiver has.
Satellite readSatellite(const Table& t, Scenario& sc, const std::string& file, bool real_dish) {
  if (real_dish)
    t.allow({"position", "name", "diseqc_port", "network_id", "lnb", "polarisation", "satellite_list", "list"});
  else
    t.allow({"position", "name", "diseqc_port", "network_id", "lnb", "polarisation", "satellite_list", "list", "known",
             "feed"});
  Satellite sat;
  bool from_list = t.has("satellite_list");
  // position and name are required unless satellite_list supplies them.
  sat.orbital_position = static_cast<int>(t.integer("position", -1800, 1800, !from_list).value_or(0));
  sat.name = t.string("name", !from_list).value_or("");
  sat.diseqc_port = switchPort(t);
  // The LNB is read before the satellite list so readSatelliteList knows whether to choose one;
  // the list name labels messages when no name is given.
  if (t.has("lnb")) sat.lnb = readLnb(t, sat.name.empty() ? *t.string("satellite_list") : sat.name, file);
  if (auto k = t.string("polarisation")) {
    if (*k != "linear" && *k != "circular") t.fail("polarisation", "'" + *k + "' is neither \"linear\" nor \"circular\"");
    sat.polarisation_kind = *k == "circular" ? PolarisationKind::Circular : PolarisationKind::Linear;
  }
  std::string list_path;
  if (from_list) list_path = readSatelliteList(t, sat, t.has("lnb"), t.has("polarisation"));
  // Read after the satellite list because that may set the position; the default is the position
  // when positive, else 1 (192 gives 192, -50 gives 1).
  sat.network_id = static_cast<int>(t.integer("network_id", 1, 65535).value_or(sat.orbital_position > 0 ? sat.orbital_position : 1));
  if (!list_path.empty()) {
    // The package's list, read as a [[satellite.list]] of it would be.
    toml::table entry;
    entry.insert("file", list_path);
    entry.insert("format", formatName(ListFormat::Dvbv5));
    // Read before the [[list]] entries, so those merge into its carriers.
    readListEntry(Table(entry, "satellite_list of " + sat.name, file), sat, sc, file);
  }
  auto lists = t.tables("list");
  auto feeds = t.tables("feed");
  // A dish file may have no lists; a scenario satellite needs at least one source of carriers.
  if (lists.empty() && feeds.empty() && list_path.empty() && !real_dish)
    throw ScenarioError(file, t.line(), "satellite " + sat.name + " has no list and no feed");
  for (const toml::table* l : lists) readListEntry(Table(*l, "list of " + sat.name, file), sat, sc, file);
  for (const toml::table* f : feeds) {
    Carrier c = readFeed(Table(*f, "feed of " + sat.name, file), file, sat);
    // A feed on exactly a carrier's frequency is refused here; nearby ones are left to
    // checkFeedPlacement.
    for (const auto& e : sat.carriers)
      if (e.polarisation == c.polarisation && e.frequency_khz == c.frequency_khz)
        throw ScenarioError(file, lineOf(*f), "a feed on the frequency of " + e.origin);
    sat.carriers.push_back(std::move(c));
  }
  // Known entries come after lists and feeds because they look carriers up.
  for (const toml::table* k : t.tables("known")) readKnown(Table(*k, "known transponder of " + sat.name, file), sat);
  if (real_dish)
    for (auto& c : sat.carriers) {
      c.known = true;
      for (auto& v : c.services) v.known = true;
    }
  checkFeedPlacement(sat, file);
  // Sorted by polarisation, then frequency; stable_sort keeps list order among equal keys, and
  // tuneDishDefault takes its first DVB-S carrier in this order.
  std::stable_sort(sat.carriers.begin(), sat.carriers.end(), [](const Carrier& a, const Carrier& b) {
    return std::make_pair(a.polarisation, a.frequency_khz) < std::make_pair(b.polarisation, b.frequency_khz);
  });
  noteOverlaps(sat, sc.notes);
  completeIds(sat);
  return sat;
}

// A dish file's receiver may be tuned where its lists have no transponder.
void readDishTuned(const Table& t, Scenario& sc) {
  t.allow({"position", "frequency_mhz", "polarisation", "symbol_rate_ksps"});
  int pos = static_cast<int>(*t.integer("position", -1800, 1800, true));
  // No carrier is needed here: the dish may be tuned to any frequency its LNB reaches.
  const Satellite* sat = sc.satelliteAt(pos);
  if (!sat) t.fail("position", std::to_string(pos) + " is none of the dish's satellites");
  sc.tuned.orbital_position = pos;
  sc.tuned.frequency_khz = bandFrequency(t, "frequency_mhz", *sat);
  sc.tuned.polarisation = polarisation(t, "polarisation", *sat);
  // The symbol rate defaults to 27 500 kS/s.
  sc.tuned.symbol_rate = static_cast<uint32_t>(std::lround(t.number("symbol_rate_ksps", 1000, 45000).value_or(27500) * 1000));
}

void readTuned(const Table& t, Scenario& sc) {
  t.allow({"position", "frequency_mhz", "polarisation", "symbol_rate_ksps", "playing"});
  int pos = static_cast<int>(*t.integer("position", -1800, 1800, true));
  Satellite* sat = nullptr;
  // Positions were already checked to be unique, so at most one satellite matches.
  for (auto& s : sc.satellites)
    if (s.orbital_position == pos) sat = &s;
  if (!sat) t.fail("position", std::to_string(pos) + " is none of the scenario's satellites");
  uint32_t f = bandFrequency(t, "frequency_mhz", *sat);
  Polarisation p = polarisation(t, "polarisation", *sat);
  Carrier* c = const_cast<Carrier*>(sat->find(f, p, kSameTransponderKhz));
  if (!c) throw ScenarioError(t.file(), t.line(), "the tuned transponder is not on " + sat->name);
  uint32_t sr = c->symbol_rate;
  if (auto k = t.number("symbol_rate_ksps", 1000, 45000)) {
    sr = static_cast<uint32_t>(std::lround(*k * 1000));
    // The given rate must lie within 1% of the carrier's: 27 500 kS/s accepts 27 225..27 775. The
    // tuned values are then taken from the carrier, not from the file.
    if (std::abs(static_cast<double>(sr) - c->symbol_rate) > 0.01 * c->symbol_rate)
      t.fail("symbol_rate_ksps", "the transponder at " + c->origin + " runs " + std::to_string(c->symbol_rate / 1000) + " kS/s");
  }
  sc.tuned.orbital_position = pos;
  sc.tuned.frequency_khz = c->frequency_khz;
  sc.tuned.polarisation = c->polarisation;
  sc.tuned.symbol_rate = c->symbol_rate;
  sc.tuned.fec = c->fec;
  // The receiver has the transponder it watches in its lists.
  c->known = true;
  for (auto& s : c->services) s.known = true;
  if (auto name = t.string("playing")) {
    // playing must name a service of that carrier.
    bool found = std::any_of(c->services.begin(), c->services.end(), [&](const Service& s) { return s.name == *name; });
    if (!found) t.fail("playing", "'" + *name + "' is not a service of the transponder at " + c->origin);
    sc.tuned.playing = *name;
  }
}


// [knobs] name = number: each a scalar knob of the tuner, checked by setting it on a copy.
void readKnobs(const toml::table& knobs, Scenario& sc, const std::string& file) {
  // trial is a throwaway copy used only to test values; sc.knobs keeps name and value pairs in
  // file order.
  Knobs trial;
  for (auto&& [key, node] : knobs) {
    std::string name(key.str());
    int line = static_cast<int>(key.source().begin.line);
    std::optional<double> v;
    if (auto i = node.value_exact<int64_t>()) v = static_cast<double>(*i);
    else if (auto d = node.value_exact<double>()) v = *d;
    std::string why;
    // Unknown name, non-number and rejected value each get their own message, all followed by the
    // list of knob names.
    if (!findKnob(name)) why = "unknown knob '" + name + "'";
    else if (!v) why = name + ": expected a number";
    else if (!setKnob(trial, name, *v, &why)) {
      std::ostringstream os;
      os << *v;
      why = name + " " + why + ", not " + os.str();
    }
    if (!why.empty()) throw ScenarioError(file, line, "[knobs] " + why + "; the knobs are: " + scalarKnobNames());
    sc.knobs.emplace_back(name, *v);
  }
}

// A dish receiver tuned nowhere in particular: on the first satellite, at its first listed
// DVB-S transponder, else at 11 700 MHz H 27 500 kS/s (the plug-in needs a satellite to start on).
void tuneDishDefault(Scenario& sc) {
  // At least one satellite exists here: parseFile refuses a file without one, and
  // singleSatelliteDish adds one first.
  const Satellite& sat = sc.satellites.front();
  sc.tuned.orbital_position = sat.orbital_position;
  sc.tuned.frequency_khz = 11700000;
  sc.tuned.polarisation = Polarisation::Horizontal;
  sc.tuned.symbol_rate = 27500000;
  // Carriers are sorted by polarisation and frequency by now, so this is the first DVB-S carrier
  // in that order; DVB-S2 carriers are passed over.
  for (const Carrier& c : sat.carriers)
    if (c.system == DeliverySystem::DvbS) {
      sc.tuned.frequency_khz = c.frequency_khz;
      sc.tuned.polarisation = c.polarisation;
      sc.tuned.symbol_rate = c.symbol_rate;
      sc.tuned.fec = c.fec;
      break;
    }
}

Scenario parseFile(const std::string& toml_text, const std::string& path, bool real_dish) {
  toml::table root;
  try {
    root = toml::parse(toml_text, path);
  } catch (const toml::parse_error& e) {
    // A TOML syntax error becomes a ScenarioError at the line the parser reports.
    throw ScenarioError(path, static_cast<int>(e.source().begin.line), std::string(e.description()));
  }
  Scenario sc;
  sc.source_path = path;
  Table t(root, "the scenario", path);
  if (real_dish) t.allow({"name", "satellite", "tuned"});
  else t.allow({"name", "rf", "knobs", "satellite", "tuned", "faults"});
  // The name defaults to the file name without its extension: "s/hotbird.toml" gives "hotbird".
  sc.name = t.string("name").value_or(fs::path(path).stem().string());
  if (const toml::table* rf = t.table("rf")) {
    Table r(*rf, "[rf]", path);
    r.allow({"dish_cm", "seed", "lo_error_khz"});
    sc.dish_cm = r.number("dish_cm", 30, 300).value_or(sc.dish_cm);
    // The seed defaults to 1.
    sc.seed = static_cast<uint64_t>(r.integer("seed", 0, INT64_MAX).value_or(1));
    sc.lo_error_khz_max = r.number("lo_error_khz", 0, 5000).value_or(sc.lo_error_khz_max);
  }
  if (const toml::table* k = t.table("knobs")) readKnobs(*k, sc, path);
  auto sats = t.tables("satellite");
  if (sats.empty()) throw ScenarioError(path, 0, "no [[satellite]]");
  for (const toml::table* s : sats) {
    Satellite sat = readSatellite(Table(*s, "[[satellite]]", path), sc, path, real_dish);
    // Each satellite is checked only against those before it, so the error points at the second of
    // a clashing pair.
    for (const auto& o : sc.satellites) {
      if (o.orbital_position == sat.orbital_position)
        throw ScenarioError(path, lineOf(*s), "a second satellite at position " + std::to_string(sat.orbital_position));
      if (o.diseqc_port == sat.diseqc_port)
        throw ScenarioError(path, lineOf(*s), sat.name + " shares switch port " + std::to_string(sat.diseqc_port) + " with " + o.name);
    }
    sc.satellites.push_back(std::move(sat));
  }
  if (const toml::table* tu = t.table("tuned")) {
    if (real_dish) readDishTuned(Table(*tu, "[tuned]", path), sc);
    else readTuned(Table(*tu, "[tuned]", path), sc);
  }
  // A dish file without [tuned] still gets a starting place.
  if (real_dish && !sc.isTuned()) tuneDishDefault(sc);
  for (const auto& [rule, line] : t.strings("faults")) {
    std::string why;
    // Each rule is tried alone on a fresh FaultPlan; only the rule text is stored.
    if (!FaultPlan().add(rule, &why)) throw ScenarioError(path, line, why);
    sc.faults.push_back(rule);
  }
  return sc;
}

std::string readWhole(const std::string& path, const char* what) {
  // Binary mode hands the bytes to the TOML parser unchanged.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ScenarioError(path, 0, std::string("cannot open the ") + what);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

Scenario parseScenario(const std::string& toml_text, const std::string& path) {
  return parseFile(toml_text, path, false);
}

Scenario loadScenario(const std::string& path) { return parseScenario(readWhole(path, "scenario file"), path); }

Scenario parseDish(const std::string& toml_text, const std::string& path) { return parseFile(toml_text, path, true); }

Scenario loadDish(const std::string& path) { return parseDish(readWhole(path, "dish file"), path); }

Scenario singleSatelliteDish(int orbital_position, int diseqc_port) {
  Scenario sc;
  // Port 0 gives "A", so the name reads "one satellite on port A".
  sc.name = "one satellite on port " + std::string(1, static_cast<char>('A' + diseqc_port));
  Satellite sat;
  sat.orbital_position = orbital_position;
  char name[48];
  // Position 192 gives "Satellite 19.2E", -50 gives "Satellite 5.0W".
  std::snprintf(name, sizeof name, "Satellite %.1f%c", std::abs(orbital_position) / 10.0,
                orbital_position < 0 ? 'W' : 'E');
  sat.name = name;
  sat.diseqc_port = diseqc_port;
  // The same network id rule as readSatellite: the position when positive, else 1.
  sat.network_id = orbital_position > 0 ? orbital_position : 1;
  sc.satellites.push_back(sat);
  // The satellite has no carriers, so the dish starts at 11 700 MHz H 27 500 kS/s.
  tuneDishDefault(sc);
  return sc;
}

std::string builtinScenarioPath() {
#ifdef SCRUTA_SOURCE_DIR
  // With the source folder defined at build time the path points into the source tree; otherwise
  // it is relative to the working directory.
  return std::string(SCRUTA_SOURCE_DIR) + "/scenarios/builtin.toml";
#else
  return "scenarios/builtin.toml";
#endif
}

}  // namespace emu
