// The scan's progress on the terminal: the bar, the plain lines, the fit to the width.
#include <gtest/gtest.h>

#include <string>

#include "emulator/app/outputs/progress.h"
#include "emulator/app/outputs/summary.h"

namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(Progress, LinesCarryWhatTheUserWatches) {
  app::ProgressInfo p;
  p.freqMHz = 11362;
  p.percent = 32;
  p.handOvers = 4;
  p.services = 57;
  p.boxTimeS = 3725;
  p.wallTimeS = 12.4;
  // With 10 cells, 32% fills 3 of them. 3725 s of box time shows as 1:02:05, and 12.4 s of wall
  // time as 0:12.
  std::string bar = app::Progress::barLine(p, 10);
  // Single blanks between the fields: the whole line fits a 60-column terminal.
  EXPECT_EQ(bar.rfind("[###-------]  32% 11362 MHz TP 4 svc 57 box 1:02:05 wall 0:12", 0), 0u) << bar;
  std::string plain = app::Progress::plainLine(p);
  EXPECT_NE(plain.find("transponders 4  services 57"), std::string::npos) << plain;
  // A percentage above 100 is clamped: all ten cells are filled and the figure shows 100%.
  p.percent = 140;
  EXPECT_NE(app::Progress::barLine(p, 10).find("[##########] 100%"), std::string::npos);
}

TEST(ProgressLine, FitsEveryTerminalFrom60ColumnsAndGivesWayBelow) {
  app::ProgressInfo p;
  p.percent = 100;
  p.freqMHz = 12750;
  p.handOvers = 123;
  p.services = 4567;
  p.boxTimeS = 3 * 3600 + 59;
  p.wallTimeS = 25 * 60;
  p.status = "Scansione in corso...... (red to skip, exit to stop)";
  // Every width from 20 to 200 is tried. Below kMinColumns the line is empty; from there on its
  // width stays strictly below cols, and the frequency and percentage are always kept.
  for (int cols = 20; cols <= 200; ++cols) {
    std::string line = app::Progress::fittedLine(p, cols);
    if (cols < app::Progress::kMinColumns) {
      EXPECT_EQ(line, "") << cols;
      continue;
    }
    ASSERT_FALSE(line.empty()) << cols;
    EXPECT_LT(app::textWidth(line), static_cast<size_t>(cols)) << cols << ": " << line;
    EXPECT_TRUE(has(line, "12750 MHz")) << line;
    EXPECT_TRUE(has(line, "100%")) << line;
  }
  // At 160 columns the long status text fits beside the fields.
  EXPECT_TRUE(has(app::Progress::fittedLine(p, 160), "Scansione in corso")) << "room for the status line";
}

}  // namespace
