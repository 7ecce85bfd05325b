/*
 * Tests the emulated screen singleton through a fake desktop whose paint callback draws one filled
 * rectangle and one line. FakeDesktop installs the callbacks into Screen::instance() on
 * construction and clears them on destruction, so each test paints only its own picture. Full
 * screenshots, clipped area shots, partial repaints and the palette provider are checked. Shots
 * are written as PNG and read back, and their pixel values are checked through the grey palette.
 */
#include <gtest/gtest.h>

#include "emulator/graphics/png.h"
#include "emulator/graphics/screen.h"
#include "tempdir.h"

namespace {

// Installs a desktop that paints a fixed picture, and takes it away afterwards.
struct FakeDesktop {
  // Counts how often the screen takes the tree lock.
  int locks = 0;
  // Each area the screen asked the desktop to paint, in call order.
  std::vector<eRect> areas;
  FakeDesktop() {
    emu::Screen::Desktop d;
    // Runs fn at once after counting, so a repaint happens inside this call.
    d.withTreeLock = [this](const std::function<void()>& fn) { ++locks; fn(); };
    d.paint = [this](gPainter& p, const eRect& area) {
      areas.push_back(area);
      p.setForegroundColor(200);
      // A 40x30 fill covering x 100..139 and y 50..79.
      p.fill(eRect(100, 50, 40, 30));
      p.setForegroundColor(60);
      // A line along the last row of the 720x576 screen.
      p.line(ePoint(0, 575), ePoint(719, 575));
    };
    emu::Screen::instance().setDesktop(d);
  }
  ~FakeDesktop() { emu::Screen::instance().setDesktop({}); }
};

TEST(Screen, ScreenshotRepaintsTheTreeAndWritesThePalette) {
  TempDir dir;
  FakeDesktop desk;
  std::string error;
  ASSERT_TRUE(emu::writeScreenshot(dir.file("s.png"), &error)) << error;
  // A full screenshot takes the lock once and repaints the whole 720x576 screen in one call.
  EXPECT_EQ(desk.locks, 1);
  ASSERT_EQ(desk.areas.size(), 1u);
  EXPECT_EQ(desk.areas[0], eRect(0, 0, 720, 576));
  emu::RgbImage img;
  ASSERT_TRUE(emu::readPng(dir.file("s.png"), img));
  EXPECT_EQ(img.width, 720);
  EXPECT_EQ(img.height, 576);
  EXPECT_EQ(img.at(100, 50)[0], 200);     // grey palette: index 200 is (200, 200, 200)
  EXPECT_EQ(img.at(139, 79)[1], 200);
  EXPECT_EQ(img.at(140, 79)[1], 0);
  EXPECT_EQ(img.at(5, 575)[2], 60);
}

TEST(Screen, AreaShotsAreCutToTheScreen) {
  TempDir dir;
  FakeDesktop desk;
  // The 1000x1000 rect from (120, 60) is cut to the screen: 720-120 = 600 wide and 576-60 = 516
  // high.
  ASSERT_TRUE(emu::writeScreenAreaShot(eRect(120, 60, 1000, 1000), dir.file("a.png")));
  emu::RgbImage img;
  ASSERT_TRUE(emu::readPng(dir.file("a.png"), img));
  EXPECT_EQ(img.width, 600);
  EXPECT_EQ(img.height, 516);
  // Shot pixel (0, 0) is screen (120, 60), inside the fill; (20, 20) is screen (140, 80), just
  // past it.
  EXPECT_EQ(img.at(0, 0)[0], 200);
  EXPECT_EQ(img.at(20, 20)[0], 0);
  std::string error;
  // A rect starting at x 800 lies wholly off the 720-wide screen, so the shot fails with a
  // message.
  EXPECT_FALSE(emu::writeScreenAreaShot(eRect(800, 0, 10, 10), dir.file("b.png"), &error));
  EXPECT_FALSE(error.empty());
}

TEST(Screen, RepaintClearsOnlyTheArea) {
  FakeDesktop desk;
  emu::Screen& s = emu::Screen::instance();
  // Every pixel is preset to 9 so pixels the repaint does not touch can be told apart.
  s.framebuffer().fill(eRect(0, 0, 720, 576), 9);
  // Only (90, 40) to (109, 59) is cleared to 0 and painted; the fill outside it stays unpainted.
  s.repaintLocked(eRect(90, 40, 20, 20));
  // A 40x40 grab at (80, 30): index row*40+col is screen (80+col, 30+row).
  const emu::Frame f = s.grab(eRect(80, 30, 40, 40));
  ASSERT_EQ(f.pixels.size(), 1600u);
  EXPECT_EQ(f.pixels[0], 9);                     // (80, 30): outside the area
  EXPECT_EQ(f.pixels[size_t(15 * 40 + 15)], 0);  // (95, 45): cleared
  EXPECT_EQ(f.pixels[size_t(25 * 40 + 25)], 200);// (105, 55): painted
  EXPECT_EQ(f.pixels[size_t(35 * 40 + 35)], 9);  // (115, 65): the fill, but outside the area
}

TEST(Screen, PaletteProviderFeedsShots) {
  TempDir dir;
  FakeDesktop desk;
  gPalette pal;
  pal.colors.assign(16, gRGB(0, 0, 255));      // short palettes are padded to 256
  // While the provider is set, shots colour pixels through it, so background index 0 comes out
  // blue.
  emu::setPaletteProvider([pal] { return pal; });
  EXPECT_EQ(emu::activePalette().colors.size(), 256u);
  const bool ok = emu::writeScreenAreaShot(eRect(0, 0, 10, 10), dir.file("p.png"));
  // Reset before the assertion so a failed shot still leaves the default palette for later tests.
  emu::setPaletteProvider(nullptr);
  ASSERT_TRUE(ok);
  emu::RgbImage img;
  ASSERT_TRUE(emu::readPng(dir.file("p.png"), img));
  EXPECT_EQ(img.at(0, 0)[2], 255);
  // With no provider the palette is grey again: entry 7 is (7, 7, 7).
  EXPECT_EQ(emu::activePalette().colors[7], gRGB(7, 7, 7));
}

}  // namespace
