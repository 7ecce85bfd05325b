/*
 * Parses the command line into Options. Each command builds a Rules table whose handlers validate
 * a value and write it into that command's options struct. parseWith walks the arguments through
 * the table, and per-command checks then reject combinations that no single handler can see. The
 * same tables, built over a throwaway Options, feed optionTable and the help text, so an option's
 * parsing and its documentation come from one row. attach is parsed by hand because everything
 * after -- belongs to the program it runs. Every error is a one-line UsageError.
 */
#include "emulator/app/cli/options.h"

#include "emulator/app/outputs/channel_export.h"
#include "emulator/tuner/fault_plan.h"
#include "emulator/v5/fault_rules.h"

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <sstream>

#include "emulator/scenario/lnb.h"
#include "emulator/tuner/fault_plan.h"

namespace app {

namespace {

using Handler = std::function<void(const std::string& value)>;

// One option: its help row plus the handler that takes its value. Handlers capture references into
// the options struct being filled.
struct OptionRule {
  OptionDoc doc;
  Handler handle;
};

// A command's options in the order help lists them; a new option is one add() line.
struct Rules {
  // Rows keep insertion order, and that is the order help prints them.
  std::vector<OptionRule> rows;
  void add(const char* name, const char* value, std::string help, Handler h) {
    rows.push_back({{name, value, std::move(help)}, std::move(h)});
  }
  // Linear lookup by exact name; if two rows shared a name, the first would win.
  const OptionRule* find(const std::string& name) const {
    for (const auto& r : rows)
      if (r.doc.name == name) return &r;
    return nullptr;
  }
};

// Parses base 10 only, so "0x10" or "1e3" fail because parsing stops before the end. " 5" passes
// because strtoll skips leading blanks, while "5 " fails. errno is cleared first so that a stale
// ERANGE is not read.
long long toInteger(const std::string& option, const std::string& value, long long lo, long long hi) {
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(value.c_str(), &end, 10);
  if (value.empty() || *end != '\0' || errno == ERANGE)
    throw UsageError("option " + option + " needs a whole number, got '" + value + "'");
  // Both bounds are inclusive: --scale 16 passes, while 17 fails with the bounds named.
  if (v < lo || v > hi)
    throw UsageError("option " + option + " must be from " + std::to_string(lo) + " to " +
                     std::to_string(hi) + ", got " + value);
  return v;
}

// !(v > 0) rejects zero, negatives and NaN alike. For example, "2.5" gives 2.5, "0" and "nan"
// fail, and "inf" fails the 1e7 bound.
double toSeconds(const std::string& option, const std::string& value) {
  char* end = nullptr;
  double v = std::strtod(value.c_str(), &end);
  if (value.empty() || *end != '\0' || !(v > 0) || v > 1e7)
    throw UsageError("option " + option + " needs a positive number of seconds, got '" + value + "'");
  return v;
}

// Takes one letter in either case: H gives 0 and V gives 1.
int toPolarisation(const std::string& option, const std::string& value) {
  if (value == "H" || value == "h") return 0;
  if (value == "V" || value == "v") return 1;
  throw UsageError("option " + option + " takes H or V, got '" + value + "'");
}

// Formats a bound pair for help text, e.g. range(0, 999) gives "0-999".
std::string range(long long lo, long long hi) { return std::to_string(lo) + "-" + std::to_string(hi); }
// Default stream formatting drops trailing zeros, so 30.0 prints as "30".
std::string seconds(double s) {
  std::ostringstream o;
  o << s;
  return o.str();
}

// Bounds of the settings window's number fields: 5 digits for frequencies and
// symbol rates, 3 for the delay, 2 for the threshold.
constexpr long long kFiveDigits = 99999;

// Adds the options shared by every command that runs a box and marks them common. Help then lists
// them once for all commands instead of under each one.
void addBoxOptions(Rules& rules, BoxOptions& box) {
  // Remembers where these rows start so that only they are marked common below.
  size_t first = rules.rows.size();
  rules.add("--scenario", "FILE", "the box's scenario (default: scenarios/builtin.toml)",
            [&box](const std::string& v) { box.scenario = v; });
  rules.add("--satellite-list", "NAME", "instead of a scenario, one satellite from a list of Debian's "
                                      "dtv-scan-tables by file name, e.g. Astra-28.2E (default: none; "
                                      "'scrutafasci-emu satellites' lists them)",
            [&box](const std::string& v) {
              // An empty name is refused because every later check reads an empty satelliteList as
              // no list given.
              if (v.empty()) throw UsageError("option --satellite-list needs a list name");
              box.satelliteList = v;
            });
  rules.add("--lnb", "LNB", "the satellite list's LNB: universal, single[:MHZ], cband[:MHZ] or LOW,HIGH,THRESHOLD "
                            "in MHz, needs --satellite-list (default: chosen from the list)",
            [&box](const std::string& v) {
              std::string why;
              // The LNB text is parsed now only to refuse it early. The raw text is kept and
              // handed to the satellite-list loader by readScenario.
              if (!emu::lnbFromText(v, &why)) throw UsageError("option --lnb: " + why);
              box.lnb = v;
            });
  rules.add("--root", "DIR", "the box root holding var/tuxbox (default: a per-user state folder)",
            [&box](const std::string& v) { box.root = v; });
  rules.add("--plugin", "PATH", "the plug-in to load (default: the built scrutafasci.so)",
            [&box](const std::string& v) { box.plugin = v; });
  rules.add("--seed", "N", "overrides the scenario's noise seed (0-" + std::to_string(1LL << 62) +
                               "; default: the scenario's)",
            [&box](const std::string& v) {
              // The bounds run from 0 to 2^62 inclusive, the same upper bound the help text
              // prints.
              box.seed = static_cast<unsigned long long>(toInteger("--seed", v, 0, (1LL << 62)));
            });
  rules.add("--realtime", "", "paces the box's clock against the wall clock (default: as fast as it goes)",
            [&box](const std::string&) { box.realtime = true; });
  rules.add("--fault", "RULE", "makes the box fail, repeatable (default: none): open:PATH=ERRNO, "
                              "request:NAME[@N[xK]][=ERRNO] (K calls from the N-th, x0 for ever), sec[=ERRNO], "
                              "readonly[=EROFS|EACCES], kill:PATH[@N], read:PATH[@N][=ERRNO]; see the README",
            [&box](const std::string& v) {
              std::string why;
              // A scratch FaultPlan checks the rule's syntax only. The text is stored and added to
              // the box's own plan at setup.
              if (!emu::FaultPlan().add(v, &why)) throw UsageError("option --fault: " + why);
              box.faults.push_back(v);
            });
  for (size_t i = first; i < rules.rows.size(); ++i) rules.rows[i].doc.common = true;
}

void addTunerOptions(Rules& rules, BoxOptions& box) {
  rules.add("--tuner", "ADAPTER", "a real DVB-S/S2 adapter with a Linux DVB API v5 driver serves the plug-in's "
                                  "devices and the service scans: its number or /dev/dvb/adapterN (default: the "
                                  "emulated tuner); the clock runs at real time",
            [&box](const std::string& v) {
              // Accepts "3", "/dev/dvb/adapter3" or "/dev/dvb/adapter3/". The 16-character prefix
              // and one trailing slash are stripped, and what is left must be 0-255. The text as
              // typed is what gets stored, and attachTuner resolves it again.
              std::string a = v;
              if (a.rfind("/dev/dvb/adapter", 0) == 0) a = a.substr(16);
              if (!a.empty() && a.back() == '/') a.pop_back();
              toInteger("--tuner", a, 0, 255);
              box.tuner = v;
            });
  rules.add("--dish", "FILE", "with --tuner: the dish's satellites, DiSEqC ports, LNBs and the receiver's lists "
                              "(default: --scenario's, else one satellite on a universal LNB at --port)",
            [&box](const std::string& v) { box.dish = v; });
  rules.add("--port", "A-D", "with --tuner and no --dish or --scenario: the DiSEqC port of the one satellite "
                             "(A-D or 0-3; default A)",
            [&box](const std::string& v) {
              // Letters A-D in either case, or digits 0-3, map to ports 0-3. For example, C and 2
              // both give port 2.
              if (v.size() == 1 && v[0] >= 'A' && v[0] <= 'D') box.port = v[0] - 'A';
              else if (v.size() == 1 && v[0] >= 'a' && v[0] <= 'd') box.port = v[0] - 'a';
              else if (v.size() == 1 && v[0] >= '0' && v[0] <= '3') box.port = v[0] - '0';
              else throw UsageError("option --port takes A-D or 0-3, got '" + v + "'");
            });
}

// --dish and --port belong to --tuner.
void checkTunerOptions(const BoxOptions& box, const std::vector<std::string>& args) {
  // Whether --port was given is read from the raw arguments, in both the separate and the --port=
  // form, because its handler records only the value.
  bool port = false;
  for (const auto& a : args)
    if (a == "--port" || a.rfind("--port=", 0) == 0) port = true;
  if (box.tuner.empty() && !box.dish.empty()) throw UsageError("option --dish needs --tuner ADAPTER");
  if (box.tuner.empty() && port) throw UsageError("option --port needs --tuner ADAPTER");
  // Both options describe the whole box, so naming both is refused rather than letting
  // readScenario prefer --dish.
  if (!box.dish.empty() && !box.scenario.empty())
    throw UsageError("options --dish and --scenario both say what the box is: give one");
  if (port && (!box.dish.empty() || !box.scenario.empty()))
    throw UsageError("option --port is for the one satellite of --tuner without --dish or --scenario");
}

void addWindowOptions(Rules& rules, WindowOptions& w) {
  rules.add("--window", "", "show the box's screen and a remote control in a desktop window (default: none)",
            [&w](const std::string&) { w.on = true; });
  rules.add("--scale", "N", "window scale, 1-16, needs --window (default: the largest that fits the display)",
            [&w](const std::string& v) { w.scale = static_cast<int>(toInteger("--scale", v, 1, 16)); });
  rules.add("--speed", "1|10|100|max", "the box clock's tempo at the start, needs --window (default 1)",
            [&w](const std::string& v) {
              // Only the three listed tempos are accepted, and max is stored as 0.
              if (v == "1" || v == "10" || v == "100") w.speed = static_cast<unsigned>(std::stoul(v));
              else if (v == "max") w.speed = 0;
              else throw UsageError("option --speed takes 1, 10, 100 or max, got '" + v + "'");
            });
}

// --scale and --speed only mean something in a window.
void checkWindowOptions(const std::vector<std::string>& args, const WindowOptions& w) {
  // With --window every window option is allowed. Without it, the raw arguments are searched in
  // both spellings for the two options that need a window.
  if (w.on) return;
  for (const auto& a : args)
    for (const char* name : {"--scale", "--speed"})
      if (a == name || a.rfind(std::string(name) + "=", 0) == 0)
        throw UsageError(std::string("option ") + name + " needs --window");
}

// Arguments from index `first` on (1 skips the command name) are --name value, --name=value, or a
// bare --name flag.
void parseWith(const char* command, const Rules& rules, const std::vector<std::string>& args, size_t first) {
  for (size_t i = first; i < args.size(); ++i) {
    std::string name = args[i], value;
    bool inlineValue = false;
    if (name.rfind("--", 0) != 0)
      throw UsageError(std::string("unexpected argument '") + name + "' for '" + command +
                       "' (options start with --; see: scrutafasci-emu help)");
    // Splitting at the first = lets a value contain = itself: --fault=open:x=EIO keeps
    // "open:x=EIO".
    auto eq = name.find('=');
    if (eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      inlineValue = true;
    }
    const OptionRule* rule = rules.find(name);
    if (!rule) {
      std::string known;
      for (const auto& r : rules.rows) known += " " + r.doc.name;
      throw UsageError("unknown option " + name + " for '" + command + "'; known:" + known);
    }
    // An option takes a value exactly when its doc row names one. The next argument is taken as
    // that value even if it starts with --, and an option given last with no value is an error.
    bool takesValue = !rule->doc.value.empty();
    if (takesValue && !inlineValue) {
      if (i + 1 >= args.size()) throw UsageError("option " + name + " needs a value");
      value = args[++i];
    } else if (!takesValue && inlineValue) {
      throw UsageError("option " + name + " takes no value");
    }
    // Handlers run in command-line order, so a repeated option keeps its last value, except
    // --fault, which appends.
    rule->handle(value);
  }
}

// Row order here is the help order: run's own options, then the window, tuner and shared box
// options.
Rules runRules(RunOptions& o) {
  Rules rules;
  rules.add("--keys", "SCRIPT", "remote-control keys and marks (default: keys from the terminal, or a script "
                                "on standard input when it is no terminal)",
            [&o](const std::string& v) { o.keys = v; o.keysGiven = true; });
  rules.add("--screenshot", "FILE", "the screen as PNG at exit unless the script took it with a bare 'shot'; "
                                    "the terminal's s key writes shot-NNN.png next to it (default: none)",
            [&o](const std::string& v) { o.screenshot = v; });
  // The printed default is whatever the struct holds when the table is built, so help shows the
  // struct's actual initial value.
  rules.add("--until-timeout", "S", "wall-clock bound of one until: wait (default " + seconds(o.until_bound_s) +
                                        "; over 0, at most 1e7)",
            [&o](const std::string& v) { o.until_bound_s = toSeconds("--until-timeout", v); });
  addWindowOptions(rules, o.window);
  addTunerOptions(rules, o.box);
  addBoxOptions(rules, o.box);
  return rules;
}

Rules bandRules(BandOptions& o) {
  Rules rules;
  rules.add("--satellite", "ORBPOS", "orbital position in tenths of a degree, 192 = 19.2E (-1800-1800; "
                                     "default: where the scenario's receiver is tuned, else its first satellite)",
            [&o](const std::string& v) {
              // Given in tenths of a degree. satelliteGiven records that the user chose, since
              // every value, 0 included, is a valid position.
              o.satellite = static_cast<int>(toInteger("--satellite", v, -1800, 1800));
              o.satelliteGiven = true;
            });
  rules.add("--pol", "H|V", "polarisation (default H)",
            [&o](const std::string& v) { o.polarisation = toPolarisation("--pol", v); });
  rules.add("--from", "MHZ", "first frequency (default: the lowest the LNB and tuner reach, 10700 on a "
                             "universal LNB; 1-99999, within that reach)",
            [&o](const std::string& v) {
              // fromGiven and toGiven let parseBand compare the two bounds only when both were
              // typed.
              o.from_mhz = static_cast<int>(toInteger("--from", v, 1, kFiveDigits));
              o.fromGiven = true;
            });
  rules.add("--to", "MHZ", "last frequency (default: the highest they reach, 12750 on a universal LNB; "
                           "1-99999, not below --from)",
            [&o](const std::string& v) {
              o.to_mhz = static_cast<int>(toInteger("--to", v, 1, kFiveDigits));
              o.toGiven = true;
            });
  rules.add("--step", "MHZ", "frequency step (default " + std::to_string(o.step_mhz) + "; 1-2000)",
            [&o](const std::string& v) { o.step_mhz = static_cast<int>(toInteger("--step", v, 1, 2000)); });
  rules.add("--sr", "KSPS", "symbol rate tuned at each step (default " + std::to_string(o.sr_ksps) + "; 1-99999)",
            [&o](const std::string& v) { o.sr_ksps = static_cast<int>(toInteger("--sr", v, 1, kFiveDigits)); });
  rules.add("--csv", "FILE", "also write the sweep as CSV (default: none)",
            [&o](const std::string& v) { o.csv = v; });
  rules.add("--png", "FILE", "also write the sweep as a plot (default: none)",
            [&o](const std::string& v) { o.png = v; });
  addBoxOptions(rules, o.box);
  return rules;
}

Rules scanRules(ScanOptions& o) {
  Rules rules;
  ScanSettings& s = o.settings;
  rules.add("--satellite", "ORBPOS", "orbital position in tenths of a degree (-1800-1800; default: where the "
                                     "scenario's receiver is tuned, else its first satellite)",
            [&o](const std::string& v) {
              o.satellite = static_cast<int>(toInteger("--satellite", v, -1800, 1800));
            });
  rules.add("--search", "standard|sr|agc", "search type (default standard)", [&s](const std::string& v) {
    if (v == "standard") s.search = SearchType::Standard;
    else if (v == "sr") s.search = SearchType::BySymbolRate;
    else if (v == "agc") s.search = SearchType::ByAgc;
    else throw UsageError("option --search takes standard, sr or agc, got '" + v + "'");
  });
  // Helper for plain integer fields. It writes the help text with the field's current value as the
  // default plus the range, and a handler that stores the checked number. The field is captured by
  // reference, so the rows write into the ScanOptions they were built over.
  auto number = [&rules](const char* name, const char* value, const char* what, int& field, long long lo,
                         long long hi) {
    rules.add(name, value, std::string(what) + " (default " + std::to_string(field) + "; " + range(lo, hi) + ")",
              [name, &field, lo, hi](const std::string& v) { field = static_cast<int>(toInteger(name, v, lo, hi)); });
  };
  // scan accepts 0 for --from and --to, where band's lower bound is 1.
  rules.add("--from", "MHZ", "first frequency (default: the lowest the satellite's LNB reaches within the "
                             "plug-in's 10700-12750, 10700 on a universal LNB; 0-99999)",
            [&o](const std::string& v) {
              o.settings.from_mhz = static_cast<int>(toInteger("--from", v, 0, kFiveDigits));
              o.fromGiven = true;
            });
  rules.add("--to", "MHZ", "last frequency (default: the highest it reaches there, 12750 on a universal "
                           "LNB; 0-99999)",
            [&o](const std::string& v) {
              o.settings.to_mhz = static_cast<int>(toInteger("--to", v, 0, kFiveDigits));
              o.toGiven = true;
            });
  number("--step", "MHZ", "frequency step of the standard search", s.step_mhz, 0, kFiveDigits);
  rules.add("--pol", "H|V", "polarisation (default H)",
            [&s](const std::string& v) { s.polarisation = toPolarisation("--pol", v); });
  number("--sr-from", "KSPS", "first symbol rate", s.sr_from_ksps, 0, kFiveDigits);
  number("--sr-to", "KSPS", "last symbol rate", s.sr_to_ksps, 0, kFiveDigits);
  number("--sr-step", "KSPS", "symbol-rate step", s.sr_step_ksps, 0, kFiveDigits);
  // The upper bounds follow the settings window's field widths, as the constant's comment gives
  // them.
  number("--delay", "N", "the settings window's scan delay", s.delay, 0, 999);
  number("--threshold", "PCT", "lock threshold, SNR %", s.threshold_pct, 0, 99);
  rules.add("--report", "FILE.json", "write the JSON report there (default: none; its folder must exist)",
            [&o](const std::string& v) { o.report = v; });
  rules.add("--screenshots", "DIR", "write settings.png, scan.png and spectrum.png there (default: none; made "
                                    "when missing)",
            [&o](const std::string& v) { o.screenshots = v; });
  rules.add("--quiet", "", "no progress bar, only plain progress lines (default: a bar on a terminal)",
            [&o](const std::string&) { o.quiet = true; });
  rules.add("--max-box-time", "S", "stop the scan after this much box time (default " + seconds(o.max_box_time_s) +
                                       "; over 0, at most 1e7)",
            [&o](const std::string& v) { o.max_box_time_s = toSeconds("--max-box-time", v); });
  rules.add("--max-wall-time", "S", "stop the scan after this much wall time (default " +
                                        seconds(o.max_wall_time_s) + "; over 0, at most 1e7)",
            [&o](const std::string& v) { o.max_wall_time_s = toSeconds("--max-wall-time", v); });
  rules.add("--export", "FILE", "write the transponders handed over and their services as a VDR "
                                "channels.conf (.conf) or dvbv5 channel file (.channels, .dvbv5) (default: none)",
            [&o](const std::string& v) { o.exportPath = v; });
  rules.add("--export-format", "vdr|dvbv5", "the channel list's format when the name does not tell it "
                                            "(default: from --export's name; needs --export)",
            [&o](const std::string& v) {
              // channelFormatByName only validates the name here; the text is what gets stored.
              if (!channelFormatByName(v)) throw UsageError("option --export-format takes vdr or dvbv5, got '" + v + "'");
              o.exportFormat = v;
            });
  rules.add("--spectrum", "FILE.csv", "write every reading the plug-in took as CSV (default: none)",
            [&o](const std::string& v) { o.spectrum = v; });
  addWindowOptions(rules, o.window);
  addTunerOptions(rules, o.box);
  addBoxOptions(rules, o.box);
  return rules;
}

// --satellite-list stands for a scenario; --lnb is its LNB.
void checkBoxOptions(const BoxOptions& b) {
  // A satellite list takes the place of a scenario, so the two together are refused, and --lnb
  // applies only to a list.
  if (!b.satelliteList.empty() && !b.scenario.empty())
    throw UsageError("options --satellite-list and --scenario exclude each other: give one");
  if (!b.lnb.empty() && b.satelliteList.empty())
    throw UsageError("option --lnb needs --satellite-list (a scenario names its LNBs itself)");
}

// Parsing comes first and the combination checks after, so the checks see every option's final
// value wherever it appeared on the line.
void parseRun(const std::vector<std::string>& args, RunOptions& o) {
  parseWith("run", runRules(o), args, 1);
  checkBoxOptions(o.box);
  checkWindowOptions(args, o.window);
  checkTunerOptions(o.box, args);
}

void parseBand(const std::vector<std::string>& args, BandOptions& o) {
  parseWith("band", bandRules(o), args, 1);
  checkBoxOptions(o.box);
  // For example, --from 12000 --to 11000 is refused; with only one bound typed, no comparison is
  // made here.
  if (o.fromGiven && o.toGiven && o.from_mhz > o.to_mhz)
    throw UsageError("--from " + std::to_string(o.from_mhz) + " lies above --to " + std::to_string(o.to_mhz));
}

void parseScan(const std::vector<std::string>& args, ScanOptions& o) {
  parseWith("scan", scanRules(o), args, 1);
  checkBoxOptions(o.box);
  checkWindowOptions(args, o.window);
  checkTunerOptions(o.box, args);
  // Copies the chosen satellite into the box options, where readScenario uses it as the position
  // of the one satellite with --tuner.
  o.box.position = o.satellite;
  if (!o.exportFormat.empty() && o.exportPath.empty())
    throw UsageError("option --export-format needs --export FILE");
  // The format comes from --export-format, else from the file's extension. For example, out.conf
  // needs nothing more, while out.txt needs --export-format.
  if (!o.exportPath.empty() && o.exportFormat.empty() && !channelFormatOfPath(o.exportPath))
    throw UsageError("cannot tell the format of --export " + o.exportPath +
                     ": name it .conf (VDR), .channels or .dvbv5 (dvbv5), or give --export-format vdr|dvbv5");
}

// Keeps only the doc half of each row for help; the handlers point into a throwaway options
// struct.
std::vector<OptionDoc> docsOf(const Rules& rules) {
  std::vector<OptionDoc> d;
  for (const auto& r : rules.rows) d.push_back(r.doc);
  return d;
}

}  // namespace

namespace {

// attach: its options, then "--" and the program with its arguments, which are the program's.
void parseAttach(const std::vector<std::string>& args, AttachOptions& o) {
  // Reads options up to the first "--". Each known option takes the next argument as its value,
  // and the --name=value form is not understood here.
  size_t i = 1;
  for (; i < args.size() && args[i] != "--"; ++i) {
    const std::string& name = args[i];
    if (name != "--scenario" && name != "--satellite" && name != "--root" && name != "--fault")
      throw UsageError("unknown option " + name + " for 'attach'; known: --scenario --satellite --root --fault, "
                       "then -- PROGRAM [ARGS]");
    if (i + 1 >= args.size()) throw UsageError("option " + name + " needs a value");
    const std::string& v = args[++i];
    if (name == "--scenario") o.box.scenario = v;
    if (name == "--root") o.box.root = v;
    if (name == "--satellite") o.satellite = static_cast<int>(toInteger("--satellite", v, -1800, 1800));
    if (name == "--fault") {
      std::string why;
      emu::FaultPlan scratch;
      // Checked with v5::addFaultRule against a scratch plan, so v5 request names are accepted;
      // only the text is kept.
      if (!v5::addFaultRule(scratch, v, &why)) throw UsageError("option --fault: " + why);
      o.faults.push_back(v);
    }
  }
  // i stops at "--" or at the end, and either way a program must follow "--". For example, attach
  // --root r -- prog x gives the program {prog, x}.
  if (i + 1 >= args.size()) throw UsageError("attach needs a program: attach [options] -- PROGRAM [ARGS]");
  o.program.assign(args.begin() + long(i) + 1, args.end());
}

std::vector<OptionDoc> attachDocs() {
  return {{"--scenario", "FILE", "the box's scenario (default: scenarios/builtin.toml)", false},
          {"--satellite", "ORBPOS", "the satellite the dish sees while no DiSEqC command picks another "
                                    "(default: the scenario's first)", false},
          {"--root", "DIR", "the box's root folder", false},
          {"--fault", "RULE", "a fault-plan rule, repeatable; request:NAME also takes the v5 requests' names "
                              "(request:FE_READ_STATUS@3x2=EIO, open:/dev/dvb/adapter0/frontend0=EBUSY)", false}};
}

}  // namespace

namespace {

// The commands' command lines, one row each: the name typed, the parse of its
// options into Options, and its option table for help. main.cpp's table runs them.
struct CommandLine {
  const char* name;
  Command command;
  void (*parse)(const std::vector<std::string>& args, Options& o);
  std::vector<OptionDoc> (*options)();
};

// Help is not a row here: parseOptions matches it before it searches this table. The row order is
// the order commandNames lists.
const CommandLine kCommandLines[] = {
    {"run", Command::Run, [](const std::vector<std::string>& a, Options& o) { parseRun(a, o.run); },
     [] { Options o; return docsOf(runRules(o.run)); }},
    {"band", Command::Band, [](const std::vector<std::string>& a, Options& o) { parseBand(a, o.band); },
     [] { Options o; return docsOf(bandRules(o.band)); }},
    {"scan", Command::Scan, [](const std::vector<std::string>& a, Options& o) { parseScan(a, o.scan); },
     [] { Options o; return docsOf(scanRules(o.scan)); }},
    {"satellites", Command::Satellites,
     [](const std::vector<std::string>& a, Options&) { parseWith("satellites", Rules(), a, 1); },
     [] { return std::vector<OptionDoc>(); }},
    {"attach", Command::Attach, [](const std::vector<std::string>& a, Options& o) { parseAttach(a, o.attach); },
     attachDocs},
};

// "run, band, scan or satellites"
std::string commandNames() {
  std::string out;
  // Joins the names with commas and puts "or" before the last, e.g. rows a, b, c give "a, b or c".
  size_t n = sizeof kCommandLines / sizeof kCommandLines[0];
  for (size_t i = 0; i < n; ++i)
    out += std::string(i == 0 ? "" : i + 1 == n ? " or " : ", ") + kCommandLines[i].name;
  return out;
}

}  // namespace

Options parseOptions(const std::vector<std::string>& args) {
  Options o;
  if (args.empty()) throw UsageError("no command given; use " + commandNames() + " (see: scrutafasci-emu help)");
  const std::string& cmd = args[0];
  // "scan --help" asks for help as much as "help" does.
  bool helpAsked = false;
  // Any --help or -h after the command counts, even when it stands where an option's value would
  // be.
  for (size_t i = 1; i < args.size(); ++i) helpAsked = helpAsked || args[i] == "--help" || args[i] == "-h";
  // Only run, band and scan turn into help this way. The other commands go to their own parsers,
  // and attach's program arguments may contain --help.
  if (cmd == "help" || cmd == "--help" || cmd == "-h" ||
      (helpAsked && (cmd == "run" || cmd == "band" || cmd == "scan"))) {
    o.command = Command::Help;
    return o;
  }
  for (const CommandLine& c : kCommandLines) {
    if (cmd != c.name) continue;
    o.command = c.command;
    c.parse(args, o);
    return o;
  }
  throw UsageError("unknown command '" + cmd + "'; use " + commandNames() + " (see: scrutafasci-emu help)");
}

// Returns an empty table for a command with no row, such as Help.
std::vector<OptionDoc> optionTable(Command c) {
  for (const CommandLine& l : kCommandLines)
    if (l.command == c) return l.options();
  return {};
}

namespace {

// Option rows: the name, then the text in one column, wrapped to 100 columns.
void listOptions(std::string& out, Command c, bool common) {
  // Names start at column 4 and help text at column 30, wrapped at 100. A head of 29 or more
  // characters pushes the text onto the next line.
  const size_t column = 30, width = 100;
  for (const OptionDoc& d : optionTable(c)) {
    if (d.common != common) continue;
    std::string head = "    " + d.name + (d.value.empty() ? "" : " " + d.value);
    out += head;
    if (head.size() + 2 > column) out += "\n" + std::string(column, ' ');
    else out += std::string(column - head.size(), ' ');
    size_t used = column;
    std::string word;
    bool firstWord = true;
    // Runs one past the end so the last word is flushed. Runs of blanks yield empty words, which
    // are skipped.
    for (size_t i = 0; i <= d.help.size(); ++i) {
      if (i < d.help.size() && d.help[i] != ' ') {
        word += d.help[i];
        continue;
      }
      if (word.empty()) continue;
      // A word that would pass column 100 starts a new indented line. A word wider than the whole
      // column still goes out unbroken on its own line.
      if (!firstWord && used + 1 + word.size() > width) {
        out += "\n" + std::string(column, ' ');
        used = column;
      } else if (!firstWord) {
        out += " ";
        ++used;
      }
      out += word;
      used += word.size();
      word.clear();
      firstWord = false;
    }
    out += "\n";
  }
}

}  // namespace

// Builds help from fixed text interleaved with each command's non-common option rows, then the
// common rows once.
std::string usageText() {
  std::string u = R"(usage: scrutafasci-emu COMMAND [options]

Commands:
  run    load the plug-in and drive it with keys
         SCRIPT: remote-control keys and marks separated by blanks, e.g.
           "down ok 1 2 ok wait:500 until:\"Scansione terminata\" shot:out.png"
           keys: 0-9 up down left right ok exit red green yellow blue menu (KEY*N repeats)
           wait:MS waits MS milliseconds, until:"TEXT" waits until TEXT is on screen,
           shot:FILE writes the screen as PNG (a bare "shot" writes the --screenshot file).
         Without --keys, on a terminal: the screen is shown as text after every change
         and these keys go to the box:
           0-9 digits, arrows, Enter = ok, Esc = exit, r g y b or F1-F4 = colour keys,
           m = menu, s = numbered screenshot (shot-001.png ... in the box root, or next to
           --screenshot's file; the path is printed), q or Ctrl-C = leave the plug-in.
           Backspace and other keys do nothing.
)";
  listOptions(u, Command::Run, false);
  u += R"(  band   sweep the tuner and print AGC, SNR and status per frequency; a range the
         LNB and tuner cannot reach is refused with one message; Ctrl-C ends the sweep
         and keeps what it swept (printed, and written to --csv and --png; status 130)
)";
  listOptions(u, Command::Band, false);
  u += R"(  scan   run a blind scan through the settings window, as a person would; settings the
         band cannot hold are warned about and still typed in; Ctrl-C stops the scan, prints
         the partial table and writes the report (outcome "interrupted"); a second Ctrl-C
         leaves at once
)";
  listOptions(u, Command::Scan, false);
  u += R"(  satellites
         list the satellite lists of Debian's dtv-scan-tables that --satellite-list takes,
         with the LNB and polarisation each gets and whether scan takes it (a C-band
         satellite is refused by scan with status 2 before the scan; band and run take it)
)";
  u += R"(  attach run an unmodified, dynamically linked DVB program (dvbv5-scan, dvbv5-zap, dvb-fe-tool,
         w_scan, VDR...) with the box as /dev/dvb/adapter0 (frontend0, demux0, dvr0), DVB API v5:
         attach [options] -- PROGRAM [ARGS]; its exit status is the program's
)";
  listOptions(u, Command::Attach, false);
  u += "\nOptions of every command (satellites takes none):\n";
  // The common rows are taken from run's table. band and scan add the same rows through
  // addBoxOptions.
  listOptions(u, Command::Run, true);
  u += R"(
Exit status:
  0 done; 1 anything else (a screenshot or file that failed); 2 a bad command line or an
  output path that cannot be written; 3 a bad scenario or box root; 4 a plug-in that does
  not load; 5 a scan or script that did not end in time; 6 the plug-in refused the settings
  or stopped otherwise; 7 the --tuner adapter is missing, busy or cannot be opened, or it
  went away during the scan (the files are written whole all the same); 130 interrupted by
  Ctrl-C.

The debug log of every command is <root>/scrutafasci-emu.log.
)";
  return u;
}

}  // namespace app
