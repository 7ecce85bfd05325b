// Command line of scrutafasci-emu: one command (run, band, scan) and its options.
#pragma once
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "emulator/app/results/scan_settings.h"

namespace app {

// A wrong command line: the message says what and how to mend it.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class Command { Help, Run, Band, Scan, Satellites, Attach };

// What every command that starts the box shares.
struct BoxOptions {
  std::string root;            // empty: the per-user state folder
  std::string scenario;        // empty: the built-in scenario
  std::string satelliteList;   // a dtv-scan-tables list by name instead of a scenario; empty: none
  std::string lnb;             // the LNB of the satellite list, overriding its choice; empty: chosen
  std::string plugin;          // empty: the built plug-in
  std::optional<unsigned long long> seed;
  bool realtime = false;
  std::vector<std::string> faults;  // fault-plan rules (--fault), after the scenario's
  // A real DVB API v5 adapter in place of the emulated tuner (run and scan).
  std::string tuner;           // --tuner: "0" or "/dev/dvb/adapter0"; empty: the emulated tuner
  std::string dish;            // --dish: the box for a real dish; empty: --scenario, else one satellite
  int port = 0;                // --port: that one satellite's DiSEqC port 0..3 (A..D)
  std::optional<int> position; // where the one satellite is (scan: --satellite); default 192
};

// A desktop window showing the box's screen (--window); nothing of it without.
struct WindowOptions {
  bool on = false;
  int scale = 0;               // 0: the largest whole factor that fits the display
  unsigned speed = 1;          // box seconds per wall second; 0: as fast as possible
};

struct RunOptions {
  BoxOptions box;
  WindowOptions window;
  std::string keys;            // a key script; empty: keys from the terminal (or stdin)
  bool keysGiven = false;
  std::string screenshot;      // written at exit unless the script took it at a mark
  double until_bound_s = 120;    // wall-clock bound of one until: wait
};

struct BandOptions {
  BoxOptions box;
  int satellite = 0;           // orbital position, tenths of a degree
  bool satelliteGiven = false;
  int polarisation = 0;        // 0 horizontal, 1 vertical
  int from_mhz = 10700, to_mhz = 12750, step_mhz = 1;
  bool fromGiven = false, toGiven = false;   // otherwise the LNB's reach
  int sr_ksps = 2000;
  std::string csv, png;
};

struct ScanOptions {
  BoxOptions box;
  WindowOptions window;
  std::optional<int> satellite;     // none: where the receiver is tuned in the scenario
  ScanSettings settings;
  bool fromGiven = false, toGiven = false;   // otherwise the LNB's reach within the plug-in's band
  std::string report, screenshots;
  std::string exportPath;           // channel list of what was found; empty: none
  std::string exportFormat;         // "vdr" or "dvbv5"; empty: by the file's extension
  std::string spectrum;             // CSV of every reading the plug-in took; empty: none
  bool quiet = false;
  double max_box_time_s = 48 * 3600.0; // the scan must end within this much box time
  double max_wall_time_s = 1800;       // and within this much wall time
};

// attach: a DVB program run with the box as its adapter (commands/attach.cpp).
struct AttachOptions {
  BoxOptions box;                     // scenario and root only
  std::optional<int> satellite;       // none: the scenario's first
  std::vector<std::string> faults;    // rules for the v5 library's fault plan
  std::vector<std::string> program;   // the program and its arguments
};

struct Options {
  Command command = Command::Help;
  RunOptions run;
  BandOptions band;
  ScanOptions scan;
  AttachOptions attach;
};

// One row of a command's option table: the parser and `help` both read it.
struct OptionDoc {
  std::string name;        // "--from"
  std::string value;       // "MHZ"; empty for a flag
  std::string help;        // what it does, its default and its range
  bool common = false;     // one of the options every command takes
};

// The option table of a command (Run, Band, Scan or Satellites), in the order help shows it.
std::vector<OptionDoc> optionTable(Command c);

// Parses argv (without the program name). Throws UsageError.
Options parseOptions(const std::vector<std::string>& args);

std::string usageText();

}  // namespace app
