// Setters repaint only when they change something: a screen that the plug-in sets
// to the same values at every step must not be redrawn at every step.
#include <gtest/gtest.h>
#include <host/gui/gui.h>

#include <functional>
#include <thread>

#include "emulator/box/box.h"

#include "emulator/toolkit/emu.h"

namespace {

class Repaint : public ::testing::Test {
protected:
  void SetUp() override { emu::startToolkit(); }
};

struct SetterCase {
  const char* name;
  std::function<void(eLabel*, eSlider*)> set_first;   // from the defaults
  std::function<void(eLabel*, eSlider*)> set_again;   // the same value once more
  std::function<void(eLabel*, eSlider*)> set_other;   // a different value
  bool on_slider;
};

TEST_F(Repaint, SettersCompareBeforeTheyRepaint) {
  const SetterCase cases[] = {
      {"setFont", [](eLabel* l, eSlider*) { l->setFont(gFont("Regular", 20)); },
       [](eLabel* l, eSlider*) { l->setFont(gFont("Regular", 20)); },
       [](eLabel* l, eSlider*) { l->setFont(gFont("Regular", 22)); }, false},
      {"setForegroundColor", [](eLabel* l, eSlider*) { l->setForegroundColor(gColor(3)); },
       [](eLabel* l, eSlider*) { l->setForegroundColor(gColor(3)); },
       [](eLabel* l, eSlider*) { l->setForegroundColor(gColor(4)); }, false},
      {"setBackgroundColor", [](eLabel* l, eSlider*) { l->setBackgroundColor(gColor(5)); },
       [](eLabel* l, eSlider*) { l->setBackgroundColor(gColor(5)); },
       [](eLabel* l, eSlider*) { l->setBackgroundColor(gColor(6)); }, false},
      {"setMin", [](eLabel*, eSlider* s) { s->setMin(10); }, [](eLabel*, eSlider* s) { s->setMin(10); },
       [](eLabel*, eSlider* s) { s->setMin(20); }, true},
      {"setMax", [](eLabel*, eSlider* s) { s->setMax(80); }, [](eLabel*, eSlider* s) { s->setMax(80); },
       [](eLabel*, eSlider* s) { s->setMax(90); }, true},
  };
  for (const SetterCase& c : cases) {
    SCOPED_TRACE(c.name);
    eWindow w(1);
    auto* label = new eLabel(&w);
    auto* slider = new eSlider(&w, nullptr, 0, 100);
    w.show();
    const eWidget* watched = c.on_slider ? static_cast<eWidget*>(slider) : label;
    c.set_first(label, slider);
    unsigned before = emu::repaintCount(watched);
    c.set_again(label, slider);
    EXPECT_EQ(emu::repaintCount(watched), before) << "the same value repainted";
    // The box's toolkit repaints on every call: a worker's same-value call still
    // costs the box time of a repaint, though the emulator's screen is not redrawn.
    const emu::Knobs& k = emu::box().knobs();
    uint64_t t0 = emu::box().clock().now();
    std::thread([&] { c.set_again(label, slider); }).join();
    EXPECT_EQ(emu::box().clock().now() - t0, k.paint_widget_us) << "a worker's same-value call was free";
    EXPECT_EQ(emu::repaintCount(watched), before) << "a worker's same value repainted";
    c.set_other(label, slider);
    EXPECT_GT(emu::repaintCount(watched), before) << "a new value did not repaint";
    w.hide();
  }
}

}  // namespace
