// A scenario's knobs reach the box when it loads the scenario, before its Es/N0 draws.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulator/box/box.h"
#include "support/box_test.h"
#include "support/scenario_builder.h"

namespace {

using emu::Polarisation;

class ScenarioKnobs : public testsupport::BoxTest {
protected:
  // Two listed carriers whose Es/N0 the knobs draw, on a 60 cm dish (no dish gain).
  emu::Scenario drawn() const {
    emu::Scenario s = testsupport::ScenarioBuilder()
                          .satellite(192, 0)
                          .drawnCarrier(11000, Polarisation::Horizontal, 27500)
                          .drawnCarrier(11500, Polarisation::Vertical, 22000)
                          .build();
    s.dish_cm = 60;
    return s;
  }
};

TEST_F(ScenarioKnobs, AreSetBeforeTheDrawsAndTheOthersKeepTheirValues) {
  emu::box().knobs().read_us = 777;
  emu::Scenario s = drawn();
  s.knobs = {{"esno_min_db", 5.25}, {"esno_max_db", 5.25}, {"set_frontend_us", 9000}};
  load(s);
  const emu::Knobs& k = emu::box().knobs();
  EXPECT_EQ(k.esno_min_db, 5.25);
  EXPECT_EQ(k.set_frontend_us, 9000u);
  EXPECT_EQ(k.read_us, 777u) << "a knob the scenario does not name is left as it was";
  const auto& carriers = emu::box().scenario().satellites.at(0).carriers;
  ASSERT_EQ(carriers.size(), 2u);
  for (const emu::Carrier& c : carriers) EXPECT_DOUBLE_EQ(c.esno_db, 5.25) << c.frequency_khz;
}

// A scenario made in code is not checked by the loader: a bad entry is said and skipped.
TEST_F(ScenarioKnobs, ABadEntryOfACodeMadeScenarioIsLoggedAndLeftOut) {
  std::vector<std::string> lines;
  emu::box().setLogSink([&lines](const std::string& l) { lines.push_back(l); });
  emu::Scenario s = drawn();
  s.knobs = {{"read_us", -3}, {"no_such", 1}, {"agc_floor", 31000}};
  load(s);
  emu::box().setLogSink(nullptr);
  EXPECT_EQ(emu::box().knobs().read_us, emu::Knobs().read_us);
  EXPECT_EQ(emu::box().knobs().agc_floor, 31000);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "scenario knob read_us takes a whole number >= 0: left as it was");
  EXPECT_EQ(lines[1], "scenario knob no_such is not a knob: left as it was");
}

}  // namespace
