// A scenario's [knobs] table: tuner knobs set by name, every bad entry refused with
// the file, the line and the names there are.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <emulator/scenario/error.h>
#include <emulator/scenario/loader.h>
#include <emulator/tuner/knobs.h>

using namespace emu;

namespace {

const char* kPath = "/s/knobs.toml";

// The knobs table on lines 2.., then one satellite with one feed (no list file needed).
std::string scenarioWith(const std::string& knobLines) {
  return "name = \"k\"\n[knobs]\n" + knobLines +
         "\n[[satellite]]\nposition = 192\nname = \"A\"\ndiseqc_port = 0\n"
         "  [[satellite.feed]]\n  frequency_mhz = 11000\n  polarisation = \"H\"\n  symbol_rate_ksps = 5000\n";
}

}  // namespace

TEST(ScenarioKnobs, AreReadByName) {
  Scenario s = parseScenario(scenarioWith("agc_floor = 30000.5\nread_us = 2500\nesno_mean_db = 11"), kPath);
  using Set = std::map<std::string, double>;
  EXPECT_EQ(Set(s.knobs.begin(), s.knobs.end()), (Set{{"agc_floor", 30000.5}, {"read_us", 2500}, {"esno_mean_db", 11}}));
  EXPECT_EQ(s.knobs.size(), 3u);
  EXPECT_TRUE(parseScenario(scenarioWith(""), kPath).knobs.empty());
}

TEST(ScenarioKnobs, ABadEntryIsRefusedWithFileLineAndTheKnownNames) {
  struct Case {
    const char* what;
    std::string lines;   // the [knobs] table from line 3
    int line;
    const char* reason;
  };
  const Case cases[] = {
      {"unknown name", "agc_floor = 1\nagc_flor = 30000", 4, "unknown knob 'agc_flor'"},
      {"a string", "agc_floor = \"high\"", 3, "agc_floor: expected a number"},
      {"a boolean", "read_us = true", 3, "read_us: expected a number"},
      {"a table", "read_us = { a = 1 }", 3, "read_us: expected a number"},
      {"a negative time", "read_us = -1", 3, "read_us takes a whole number >= 0, not -1"},
      {"a fractional time", "read_us = 2.5", 3, "read_us takes a whole number >= 0, not 2.5"},
      {"a row table", "qef = 7", 3, "qef is a table of rows, not a number"},
      {"not a number", "agc_floor = nan", 3, "agc_floor takes a finite number"},
      {"infinite", "agc_per_db = inf", 3, "agc_per_db takes a finite number"},
  };
  for (const Case& c : cases) {
    try {
      parseScenario(scenarioWith(c.lines), kPath);
      ADD_FAILURE() << c.what << " was accepted";
    } catch (const ScenarioError& e) {
      std::string m = e.what();
      EXPECT_EQ(m.rfind(std::string(kPath) + ":" + std::to_string(c.line) + ": [knobs] ", 0), 0u) << c.what << ": " << m;
      EXPECT_NE(m.find(c.reason), std::string::npos) << c.what << ": " << m;
      EXPECT_NE(m.find("; the knobs are: " + scalarKnobNames()), std::string::npos) << c.what << ": " << m;
    }
  }
}

// The list a refusal gives is every knob a scenario can set, and no row table.
TEST(ScenarioKnobs, TheKnownNamesAreTheScalarKnobs) {
  std::string names = ", " + scalarKnobNames() + ",";
  for (const KnobEntry& e : knobRegistry()) {
    Knobs k;
    bool settable = setKnob(k, e.name, 1);
    EXPECT_EQ(names.find(std::string(", ") + e.name + ",") != std::string::npos, settable) << e.name;
  }
}
