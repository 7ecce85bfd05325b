// Where a scan stands, read from its window's labels as the fronts read it.
#include <gtest/gtest.h>

#include <host/gui/gui.h>

#include "emulator/app/fronts/scan_progress.h"
#include "emulator/toolkit/emu.h"

namespace {

struct Case {
  const char* range;
  const char* freq;
  int from, to, freqMHz, percent;
};

eLabel* label(eWidget* parent, const char* name, const char* text) {
  auto* l = new eLabel(parent);
  l->setName(name);
  l->setText(text);
  return l;
}

TEST(ScanProgress, ReadsTheRangeTheFrequencyAndTheStatusOfTheScanWindow) {
  emu::startToolkit();
  const Case cases[] = {
      // The band's percent counts the frequency shown as swept: 51 of 101 MHz.
      {"Range di frequenze: 11700 - 11800 (standard)", "11750", 11700, 11800, 11750, 51},
      {"Range di frequenze: 10701 - 12750 (by AGC)", "10701", 10701, 12750, 10701, 1},
      {"Range di frequenze: 11700 - 11800 (standard)", "11800", 11700, 11800, 11800, 100},
      // The heuristic's best-rate note stands where a frequency would.
      {"Range di frequenze: 11700 - 11800 (euristica)", "ricerca symbolrate migliore", 11700, 11800, 0, -1},
      {"", "11750", 0, 0, 11750, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.range) + " / " + c.freq);
    eWindow w(1);
    label(&w, "lb_range", c.range);
    label(&w, "lFrequenzaValore", c.freq);
    label(&w, "lStatus", "Scan in progress......");
    app::ScanProgress p = app::readScanProgress(&w);
    EXPECT_TRUE(p.onScreen);
    EXPECT_EQ(p.fromMHz, c.from);
    EXPECT_EQ(p.toMHz, c.to);
    EXPECT_EQ(p.freqMHz, c.freqMHz);
    EXPECT_EQ(p.percent, c.percent);
    EXPECT_EQ(p.status, "Scan in progress......");
  }
  eWindow other(1);
  label(&other, "lStatus", "not a scan window");
  app::ScanProgress none = app::readScanProgress(&other);
  EXPECT_FALSE(none.onScreen);
  EXPECT_EQ(none.percent, -1);
}

}  // namespace
