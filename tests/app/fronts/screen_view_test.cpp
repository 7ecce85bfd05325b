// What the text view makes of a window: here the frontend monitor's status lights,
// which are captions that light up, not texts that come and go.
#include <gtest/gtest.h>

#include <host/gui/gui.h>
#include <set>
#include <sstream>

#include "emulator/app/fronts/screen_view.h"
#include "emulator/toolkit/emu.h"
#include "widgets/e_monitor_fe_status.h"

namespace {

// The words of the screen's rows.
std::set<std::string> wordsOnScreen() {
  std::set<std::string> words;
  for (const std::string& row : app::readScreen().rows) {
    std::istringstream in(row);
    for (std::string w; in >> w;) words.insert(w);
  }
  return words;
}

TEST(ScreenView, OnlyTheLitStatusLightsAreShown) {
  emu::startToolkit();
  eWindow w(1);
  w.setBackgroundColor(gColor(3));
  auto* monitor = new eMonitorFEstatus(&w, nullptr, 1);
  monitor->resize(eSize(480, 70));
  w.resize(eSize(500, 100));
  w.show();
  const char* kAll[] = {"SI", "SY", "CA", "LO", "VI", "RE"};
  // As the monitor's update leaves them without a lock: lit where the bit is set, and
  // the window's own background elsewhere.
  const std::set<std::string> litNames = {"lSignal", "lCarrier"};
  for (const char* name : {"lSignal", "lSync", "lCarrier", "lLock", "lViterbi", "lReinizializza"})
    emu::findWidget(name, &w)->setBackgroundColor(litNames.count(name) ? gColor(7) : gColor(3));
  std::set<std::string> words = wordsOnScreen();
  for (const char* l : kAll) EXPECT_EQ(words.count(l), std::string(l) == "SI" || std::string(l) == "CA") << l;
  // The captions beside the bars stay, lit or not.
  EXPECT_EQ(words.count("snr"), 1u);
  EXPECT_EQ(words.count("agc"), 1u);
  w.hide();
}

}  // namespace
