/*
 * Unit tests of the option parser, run in process rather than as a child. parseOptions turns an
 * argument vector into an Options value and throws UsageError with a message for a bad line. The
 * helpers errorOf, acceptedBy and helpOf recover that message, the option list the message carries
 * and one command's block of usageText(). The later tests use them to check that the help,
 * optionTable and the README agree with what the parser really accepts.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "emulator/app/cli/options.h"

using app::parseOptions;
using app::UsageError;

namespace {
// Returns the UsageError's message, or an empty string when parsing succeeds. Any other exception
// passes through, and a case that parses without error fails the find that follows.
std::string errorOf(const std::vector<std::string>& args) {
  try {
    parseOptions(args);
  } catch (const UsageError& e) {
    return e.what();
  }
  return "";
}
}  // namespace

// These defaults must match the settings window's initial values. A single symbol rate of 27500
// means the from and to rates are equal.
TEST(Options, ScanDefaultsAreTheSettingsWindowsInitialValues) {
  auto o = parseOptions({"scan"});
  ASSERT_EQ(o.command, app::Command::Scan);
  const auto& s = o.scan.settings;
  EXPECT_EQ(s.search, app::SearchType::Standard);
  EXPECT_EQ(s.from_mhz, 10700);
  EXPECT_EQ(s.to_mhz, 12750);
  EXPECT_EQ(s.step_mhz, 3);
  EXPECT_EQ(s.polarisation, 0);
  EXPECT_EQ(s.sr_from_ksps, 27500);
  EXPECT_EQ(s.sr_to_ksps, 27500);
  EXPECT_EQ(s.sr_step_ksps, 1);
  EXPECT_EQ(s.delay, 10);
  EXPECT_EQ(s.threshold_pct, 53);
  EXPECT_FALSE(o.scan.satellite.has_value());
  EXPECT_FALSE(o.scan.quiet);
}

// Mixes "--opt value" and "--opt=value" forms in one line. It also shows that --pol V is stored as
// 1.
TEST(Options, ScanOptionsBothSpellings) {
  auto o = parseOptions({"scan", "--search", "agc", "--from=11000", "--to", "11500", "--pol", "V",
                         "--sr-from", "2000", "--sr-to=30000", "--sr-step", "5", "--threshold", "60",
                         "--satellite", "130", "--quiet", "--report", "r.json", "--root", "/tmp/x",
                         "--seed", "7", "--realtime"});
  const auto& s = o.scan.settings;
  EXPECT_EQ(s.search, app::SearchType::ByAgc);
  EXPECT_EQ(s.from_mhz, 11000);
  EXPECT_EQ(s.to_mhz, 11500);
  EXPECT_EQ(s.polarisation, 1);
  EXPECT_EQ(s.sr_from_ksps, 2000);
  EXPECT_EQ(s.sr_to_ksps, 30000);
  EXPECT_EQ(s.sr_step_ksps, 5);
  EXPECT_EQ(s.threshold_pct, 60);
  EXPECT_EQ(*o.scan.satellite, 130);
  EXPECT_TRUE(o.scan.quiet);
  EXPECT_EQ(o.scan.report, "r.json");
  EXPECT_EQ(o.scan.box.root, "/tmp/x");
  EXPECT_EQ(*o.scan.box.seed, 7u);
  EXPECT_TRUE(o.scan.box.realtime);
}

// Each message only has to contain the expected text. The range cases show the accepted limits:
// 0-99999 for frequencies, 0-99 for the threshold and 1-2000 for the band step.
TEST(Options, BadCommandLinesSayWhatIsWrong) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{}, "no command"},
      {{"scna"}, "unknown command 'scna'"},
      {{"scan", "--frm", "1"}, "unknown option --frm"},
      {{"scan", "--from"}, "--from needs a value"},
      {{"scan", "--from", "ten"}, "whole number"},
      {{"scan", "--from", "100000"}, "from 0 to 99999"},
      {{"scan", "--threshold", "100"}, "from 0 to 99"},
      {{"scan", "--pol", "X"}, "H or V"},
      {{"scan", "--search", "heuristic"}, "standard, sr or agc"},
      {{"scan", "--quiet=yes"}, "takes no value"},
      {{"scan", "stray"}, "unexpected argument 'stray'"},
      {{"scan", "--max-box-time", "0"}, "positive number of seconds"},
      {{"band", "--from", "12000", "--to", "11000"}, "lies above"},
      {{"band", "--step", "0"}, "from 1 to 2000"},
      {{"run", "--keys"}, "--keys needs a value"},
      {{"scan", "--fault", "request:FE_READ_STAUS"}, "unknown request FE_READ_STAUS"},
      {{"band", "--fault", "open:dev/x=EIO"}, "the path must be absolute"},
      {{"run", "--fault", "readonly=EIO"}, "EROFS or EACCES"},
      {{"scan", "--fault"}, "--fault needs a value"},
  };
  for (const auto& c : cases) {
    std::string e = errorOf(c.args);
    EXPECT_NE(e.find(c.says), std::string::npos) << "got: '" << e << "' wanted: " << c.says;
  }
}

TEST(Options, BandAndRun) {
  auto b = parseOptions({"band", "--satellite", "192", "--pol", "H", "--from", "10700", "--to", "10800",
                         "--step", "2", "--sr", "2000", "--csv", "a.csv", "--png", "a.png"});
  EXPECT_EQ(b.command, app::Command::Band);
  // satelliteGiven records that --satellite was given, apart from the satellite number itself.
  EXPECT_TRUE(b.band.satelliteGiven);
  EXPECT_EQ(b.band.satellite, 192);
  EXPECT_EQ(b.band.step_mhz, 2);
  EXPECT_EQ(b.band.csv, "a.csv");
  auto r = parseOptions({"run", "--keys", "ok exit", "--screenshot", "s.png"});
  EXPECT_EQ(r.command, app::Command::Run);
  EXPECT_TRUE(r.run.keysGiven);
  EXPECT_EQ(r.run.keys, "ok exit");
  EXPECT_EQ(r.run.screenshot, "s.png");
}

namespace {

// The options the parser knows for a command, as its error for an unknown one lists them.
std::vector<std::string> acceptedBy(const std::string& command) {
  std::string e = errorOf({command, "--no-such-option"});
  auto at = e.find("known:");
  std::vector<std::string> names;
  if (at == std::string::npos) return names;
  std::string rest = e.substr(at + 6), word;
  for (char c : rest + " ") {
    if (c == ' ') {
      if (!word.empty()) names.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return names;
}

// The help's part for a command: from "  run " to the next command's line.
std::string helpOf(const std::string& command) {
  // Takes the text from the command's header line "\n  cmd " up to "\nExit status" or the end. It
  // then cuts at the first other command's header, skipping its own header, which sits at the
  // block's start. A command with no header line gives "".
  std::string u = app::usageText();
  auto from = u.find("\n  " + command + " ");
  if (from == std::string::npos) return "";
  auto end = u.find("\nExit status", from);
  std::string block = u.substr(from, (end == std::string::npos ? u.size() : end) - from);
  for (const char* other : {"\n  run ", "\n  band ", "\n  scan "})
    if (("\n  " + command + " ") != other)
      if (auto cut = block.find(other); cut != std::string::npos) block = block.substr(0, cut);
  return block;
}

}  // namespace

// For each command, the option list, the help and optionTable must agree. Every name the parser
// lists must appear on an option line of this command's block or of the common section. The table
// must have as many rows as the parser lists options. Every row's help must mention its default.
TEST(Options, HelpListsEveryOptionTheParserAcceptsWithDefaultAndRange) {
  for (auto [name, cmd] : {std::pair<const char*, app::Command>{"run", app::Command::Run},
                           {"band", app::Command::Band}, {"scan", app::Command::Scan}}) {
    std::vector<std::string> accepted = acceptedBy(name);
    ASSERT_FALSE(accepted.empty()) << name;
    std::string help = helpOf(name);
    ASSERT_FALSE(help.empty()) << name;
    auto table = app::optionTable(cmd);
    EXPECT_EQ(table.size(), accepted.size()) << name;
    std::string common = app::usageText().substr(app::usageText().find("Options of every command"));
    for (const auto& option : accepted) {
      // Listed at the start of a line of this command's block (or of the common
      // options), not only in a sentence.
      bool own = help.find("\n    " + option + " ") != std::string::npos;
      bool shared = common.find("\n    " + option + " ") != std::string::npos;
      EXPECT_TRUE(own || shared) << name << " " << option << "\n" << help;
    }
    for (const auto& row : table) {
      // An empty value marks a flag. Only rows that take a value must show "name value" in the
      // help.
      bool flag = row.value.empty();
      EXPECT_TRUE(row.help.find("default") != std::string::npos) << name << " " << row.name << ": " << row.help;
      if (!flag) {
        EXPECT_NE((row.common ? common : help).find(row.name + " " + row.value), std::string::npos) << row.name;
      }
    }
  }
  std::string u = app::usageText();
  // Parts the usage text must always carry: the exit statuses including 130, the key names, the
  // screenshot key and the log file's name.
  for (const char* part : {"Exit status", "130", "Backspace", "F1-F4", "s = numbered screenshot",
                           "scrutafasci-emu.log"})
    EXPECT_NE(u.find(part), std::string::npos) << part;
}

TEST(Options, BandSatelliteIsOptionalInHelpAndParser) {
  auto b = parseOptions({"band"});
  EXPECT_FALSE(b.band.satelliteGiven);
  // The band command's --satellite default is written in words, because no number is stored when
  // it is left out.
  EXPECT_NE(helpOf("band").find("default: where the scenario's receiver is tuned"), std::string::npos);
}

TEST(Options, ReadmeCarriesTheHelpAsPrinted) {
  std::ifstream f(std::string(SCRUTA_SOURCE_DIR) + "/README.md");
  std::stringstream readme;
  readme << f.rdbuf();
  // The README must hold usageText() exactly, from the opening fence to the closing one, with
  // nothing in between.
  EXPECT_NE(readme.str().find("```\n" + app::usageText() + "```\n"), std::string::npos)
      << "README.md must hold the output of `scrutafasci-emu help` in one code block";
}

// Repeated --fault options build a list in the order given, in either spelling and on every
// command. Giving none leaves the list empty.
TEST(Options, FaultRulesAreRepeatableOnEveryCommand) {
  auto s = parseOptions({"scan", "--fault", "sec", "--fault=request:FE_READ_STATUS@3x2=ETIMEDOUT"});
  EXPECT_EQ(s.scan.box.faults, (std::vector<std::string>{"sec", "request:FE_READ_STATUS@3x2=ETIMEDOUT"}));
  auto b = parseOptions({"band", "--fault", "open:/dev/dvb/card0/sec0=ENOENT"});
  EXPECT_EQ(b.band.box.faults, (std::vector<std::string>{"open:/dev/dvb/card0/sec0=ENOENT"}));
  auto r = parseOptions({"run", "--fault", "readonly", "--fault", "kill:/var/tuxbox/plugins/scrutafasci.sr@2"});
  EXPECT_EQ(r.run.box.faults.size(), 2u);
  EXPECT_TRUE(parseOptions({"scan"}).scan.box.faults.empty());
}

// --help or -h after a command gives Help, even after other options. An unknown command is still
// an error.
TEST(Options, HelpAfterACommandIsHelp) {
  for (const char* cmd : {"run", "band", "scan"})
    for (const char* ask : {"--help", "-h"}) {
      SCOPED_TRACE(std::string(cmd) + " " + ask);
      EXPECT_EQ(app::parseOptions({cmd, ask}).command, app::Command::Help);
      EXPECT_EQ(app::parseOptions({cmd, "--root", "/tmp/x", ask}).command, app::Command::Help);
    }
  // An unknown command stays an error.
  EXPECT_THROW(app::parseOptions({"frob", "--help"}), app::UsageError);
}

TEST(Options, SatelliteListAndLnb) {
  auto s = parseOptions({"scan", "--satellite-list", "Astra-28.2E", "--lnb", "single:11250"});
  EXPECT_EQ(s.scan.box.satelliteList, "Astra-28.2E");
  EXPECT_EQ(s.scan.box.lnb, "single:11250");
  // fromGiven stays false when --from is left out, even with a satellite list named.
  EXPECT_FALSE(s.scan.fromGiven);
  EXPECT_TRUE(parseOptions({"band", "--satellite-list", "X-1.0E", "--from", "3700"}).band.fromGiven);
  EXPECT_EQ(parseOptions({"satellites"}).command, app::Command::Satellites);
  struct {
    std::vector<std::string> args;
    const char* says;
  } bad[] = {{{"scan", "--satellite-list", "A", "--scenario", "b.toml"}, "exclude each other"},
             {{"band", "--lnb", "universal"}, "--lnb needs --satellite-list"},
             {{"scan", "--satellite-list", "A", "--lnb", "dual"}, "option --lnb: 'dual' is none of"},
             {{"run", "--satellite-list", ""}, "needs a list name"},
             {{"satellites", "--root", "x"}, "unknown option --root for 'satellites'"}};
  // ADD_FAILURE fires only when a bad line parses without throwing. Otherwise the message must
  // contain the expected text.
  for (const auto& b : bad) {
    try {
      parseOptions(b.args);
      ADD_FAILURE() << b.says;
    } catch (const app::UsageError& e) {
      EXPECT_NE(std::string(e.what()).find(b.says), std::string::npos) << e.what();
    }
  }
}

TEST(Options, TunerAdapterDishAndPort) {
  auto s = parseOptions({"scan", "--tuner", "/dev/dvb/adapter1", "--port", "C", "--satellite", "130"});
  EXPECT_EQ(s.scan.box.tuner, "/dev/dvb/adapter1");
  // Port letters map to numbers, so C is 2, and the digits 0-3 are also taken, as the later case
  // with 3 shows. The tuner is kept as given, whether a path or a plain number.
  EXPECT_EQ(s.scan.box.port, 2);
  EXPECT_EQ(s.scan.box.position, 130);
  auto r = parseOptions({"run", "--tuner=0", "--dish", "d.toml"});
  EXPECT_EQ(r.run.box.tuner, "0");
  EXPECT_EQ(r.run.box.dish, "d.toml");
  EXPECT_EQ(parseOptions({"run", "--tuner", "0", "--port", "3"}).run.box.port, 3);
  struct Case {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"scan", "--tuner", "x"}, "--tuner needs a whole number"},
      {{"scan", "--tuner", "/dev/dvb/adapter256"}, "from 0 to 255"},
      {{"scan", "--dish", "d.toml"}, "--dish needs --tuner"},
      {{"run", "--port", "A"}, "--port needs --tuner"},
      {{"scan", "--tuner", "0", "--port", "E"}, "A-D or 0-3, got 'E'"},
      {{"scan", "--tuner", "0", "--port", "4"}, "A-D or 0-3, got '4'"},
      {{"scan", "--tuner", "0", "--dish", "d.toml", "--scenario", "s.toml"}, "give one"},
      {{"scan", "--tuner", "0", "--dish", "d.toml", "--port", "B"}, "--port is for the one satellite"},
      {{"band", "--tuner", "0"}, "unknown option --tuner"},
  };
  for (const auto& c : cases) {
    std::string e = errorOf(c.args);
    EXPECT_NE(e.find(c.says), std::string::npos) << "got: '" << e << "' wanted: " << c.says;
  }
}

// Everything after "--" belongs to the program, even options attach knows itself, such as
// --satellite. Every attach line without a program is refused, and a --root with no value is
// reported as that.
TEST(Options, AttachTakesItsOptionsThenTheProgramAfterTwoDashes) {
  app::Options o = parseOptions({"attach", "--satellite", "130", "--fault", "request:FE_READ_STATUS@2=EIO", "--fault",
                                 "open:/dev/dvb/adapter0/demux0=EACCES", "--", "dvbv5-scan", "--satellite", "x"});
  EXPECT_EQ(o.command, app::Command::Attach);
  ASSERT_TRUE(o.attach.satellite);
  EXPECT_EQ(*o.attach.satellite, 130);
  EXPECT_EQ(o.attach.faults.size(), 2u);
  EXPECT_EQ(o.attach.program, (std::vector<std::string>{"dvbv5-scan", "--satellite", "x"}))
      << "what follows -- is the program's";
  struct Case {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"attach"}, "needs a program"},
      {{"attach", "--"}, "needs a program"},
      {{"attach", "--scenario", "s.toml"}, "needs a program"},
      {{"attach", "--speed", "1", "--", "true"}, "unknown option --speed"},
      {{"attach", "--fault", "request:FE_NO_SUCH", "--", "true"}, "unknown request"},
      {{"attach", "--satellite", "2000", "--", "true"}, "from -1800 to 1800"},
      {{"attach", "--root"}, "--root needs a value"},
  };
  for (const Case& c : cases) {
    std::string error = errorOf(c.args);
    EXPECT_NE(error.find(c.says), std::string::npos) << "'" << error << "' should say " << c.says;
  }
}
