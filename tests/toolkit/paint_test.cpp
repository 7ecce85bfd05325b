// Painting the tree: what lands on the screen's framebuffer.
#include <gtest/gtest.h>
#include <host/gui/gui.h>
#include "emulator/toolkit/emu.h"
#include "emulator/graphics/screen.h"

namespace {

// Fixture that starts the toolkit before each test; every test in it paints real widgets and then
// reads the emulated screen back.
class Paint : public ::testing::Test {
protected:
  void SetUp() override { emu::startToolkit(); }
  // Maps screen coordinates to an index in the captured pixels, so the frame need not start at the
  // origin: with an area whose left is 10, top 20 and width 100, the point (15, 22) is index
  // (22-20)*100 + (15-10) = 205.
  static int at(const emu::Frame& f, int x, int y) {
    return f.pixels[size_t((y - f.area.top()) * f.area.width() + (x - f.area.left()))];
  }
};

TEST_F(Paint, WindowsLabelsAndHiddenWidgets) {
  eSkin* s = eSkin::getActive();
  int red = s->queryColor("std_red"), green = s->queryColor("std_green");
  // Background index 0 makes every pixel that nothing painted read 0, which the hidden-window and
  // empty-spot checks depend on.
  emu::Screen::instance().setBackgroundIndex(0);
  eWindow w(1);
  w.move(ePoint(100, 100));
  w.resize(eSize(200, 150));
  w.setText("T");
  auto* l = new eLabel(&w);
  l->move(ePoint(10, 10));
  l->resize(eSize(50, 20));
  l->setBackgroundColor(red);
  auto* gone = new eLabel(&w);
  gone->move(ePoint(100, 60));
  gone->resize(eSize(30, 30));
  gone->setBackgroundColor(green);
  gone->hide();
  // Never shown, so its 100x100 area at (400, 400) must stay background colour.
  eWindow hiddenWindow(1);
  hiddenWindow.move(ePoint(400, 400));
  hiddenWindow.resize(eSize(100, 100));
  w.show();
  emu::Frame f = emu::Screen::instance().capture();
  ASSERT_EQ(f.area.width(), emu::screenWidth);
  EXPECT_EQ(at(f, 101, 120), int(s->queryScheme("eWindow.border")));   // border
  EXPECT_EQ(at(f, 290, 105), int(s->queryScheme("eWindow.titleBar"))); // title bar, right of the text
  EXPECT_EQ(at(f, 250, 200), int(w.getBackgroundColor()));             // client area
  // The expected pixels place the client area 3 pixels in from the window's left edge and 3 + 36
  // below its top; adding the label's 10,10 offset plus 5 lands inside its 50x20 box.
  EXPECT_EQ(at(f, 100 + 3 + 10 + 5, 100 + 3 + 36 + 10 + 5), red);      // label inside the client area
  // This point is inside the hidden label's 30x30 box at (100, 60), so it must show the window
  // background, not green.
  EXPECT_EQ(at(f, 100 + 3 + 110, 100 + 3 + 36 + 70), int(w.getBackgroundColor()));  // hidden label
  EXPECT_EQ(at(f, 450, 450), 0);                                        // hidden window
  EXPECT_EQ(at(f, 50, 50), 0);                                          // nothing there
  w.hide();
}

TEST_F(Paint, ChildrenAreClippedToTheirParent) {
  eSkin* s = eSkin::getActive();
  int red = s->queryColor("std_red");
  emu::Screen::instance().setBackgroundIndex(0);
  eWindow w(1);
  w.move(ePoint(0, 0));
  w.resize(eSize(100, 100));
  auto* big = new eLabel(&w);
  big->move(ePoint(50, 20));
  big->resize(eSize(500, 20));   // wider than the window
  big->setBackgroundColor(red);
  w.show();
  emu::Frame f = emu::Screen::instance().capture();
  // Row 3 + 36 + 25 lies inside the label, which starts 20 below the client top and is 20 tall;
  // x=60 is inside both the label and the window.
  EXPECT_EQ(at(f, 60, 3 + 36 + 25), red);
  // The window spans x 0 to 99, so x=100 is already outside it even though the label extends that
  // far.
  EXPECT_NE(at(f, 100, 3 + 36 + 25), red);
  // Outside the window the label is clipped away entirely, leaving the background index.
  EXPECT_EQ(at(f, 200, 3 + 36 + 25), 0);
  w.hide();
}

}  // namespace
