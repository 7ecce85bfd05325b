/*
 * Tests the PNG writer and reader by round-tripping images through a temporary directory. An 8-bit
 * indexed gImage is written with a palette, read back as an RgbImage and checked pixel by pixel,
 * and also against toRgb through compareImages. Plain RGB data must come back byte for byte.
 * Further tests cover see-through palette entries and failures on missing, corrupt, empty or
 * unwritable files. The last test covers how compareImages counts differing pixels under a
 * tolerance and when sizes differ.
 */
#include <fstream>

#include <gtest/gtest.h>
#include <host/gui/gpixmap.h>

#include "emulator/graphics/png.h"
#include "emulator/graphics/screen.h"
#include "tempdir.h"

namespace {

// Builds 256 entries whose red channel equals the index, so every entry differs and a wrong index
// read back shows as a wrong colour; e.g. index 3 is (3, 252, 21).
gPalette rainbow() {
  gPalette p;
  p.colors.resize(256);
  for (int i = 0; i < 256; ++i) p.colors[size_t(i)] = gRGB(i, 255 - i, (i * 7) & 255);
  return p;
}

TEST(Png, PaletteBitmapRoundTrip) {
  TempDir dir;
  // An odd width like 37 means a stride or row-padding mismatch would shift pixels and fail the
  // per-pixel checks.
  gImage img(eSize(37, 11), 8);
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 37; ++x) *img.pixel(x, y) = uint8_t(x * 7 + y * 13);
  const gPalette pal = rainbow();
  std::string error;
  ASSERT_TRUE(emu::writePixmapPng(img, pal, dir.file("a.png"), &error)) << error;
  emu::RgbImage back;
  ASSERT_TRUE(emu::readPng(dir.file("a.png"), back, &error)) << error;
  ASSERT_EQ(back.width, 37);
  ASSERT_EQ(back.height, 11);
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 37; ++x) {
      // The expected colour is looked up from the index written; e.g. (5, 2) holds 5*7+2*13 = 61,
      // so it must read back as (61, 194, 171).
      const gRGB& c = pal.colors[*img.pixel(x, y)];
      const uint8_t* p = back.at(x, y);
      ASSERT_EQ(p[0], c.r);
      ASSERT_EQ(p[1], c.g);
      ASSERT_EQ(p[2], c.b);
    }
  // toRgb expands the same indexed buffer through the palette using the image's stride, giving an
  // expected image built without the PNG code.
  const emu::RgbImage expect = emu::toRgb(37, 11, img.pixel(0, 0), img.stride, pal);
  const emu::ImageDifference d = emu::compareImages(expect, back);
  EXPECT_TRUE(d.sameSize);
  EXPECT_EQ(d.differingFraction, 0.0);
  EXPECT_EQ(d.maxChannelDifference, 0);
}

TEST(Png, SeeThroughEntriesKeptOrFlattened) {
  TempDir dir;
  gImage img(eSize(2, 1), 8);
  *img.pixel(0, 0) = 1;
  *img.pixel(1, 0) = 2;
  gPalette pal;
  pal.colors.assign(256, gRGB());
  pal.colors[1] = gRGB(10, 20, 30, 255);   // fully see-through
  pal.colors[2] = gRGB(200, 100, 50);
  ASSERT_TRUE(emu::writePixmapPng(img, pal, dir.file("keep.png")));
  // writeIndexedPng takes raw pixels with an explicit stride (2 bytes per row here) and a
  // Transparency mode, unlike writePixmapPng, which reads both from the gImage.
  ASSERT_TRUE(emu::writeIndexedPng(dir.file("flat.png"), 2, 1, img.pixel(0, 0), 2, pal, emu::Transparency::flatten));
  emu::RgbImage keep, flat;
  ASSERT_TRUE(emu::readPng(dir.file("keep.png"), keep));
  ASSERT_TRUE(emu::readPng(dir.file("flat.png"), flat));
  // Whether the see-through entry was kept or flattened, pixel 0 must read back with red 0, not
  // its stored 10, while opaque entry 2 keeps red 200.
  for (const emu::RgbImage* im : {&keep, &flat}) {
    EXPECT_EQ(im->at(0, 0)[0], 0);      // composited onto black when read
    EXPECT_EQ(im->at(1, 0)[0], 200);
  }
  EXPECT_GT(std::filesystem::file_size(dir.path / "keep.png"), 0u);
}

TEST(Png, RgbRoundTrip) {
  TempDir dir;
  emu::RgbImage img;
  img.width = 3;
  img.height = 2;
  // Three by two pixels of three bytes each, 18 values in row order.
  img.rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 250, 251, 252};
  ASSERT_TRUE(emu::writeRgbPng(dir.file("rgb.png"), img));
  emu::RgbImage back;
  ASSERT_TRUE(emu::readPng(dir.file("rgb.png"), back));
  EXPECT_EQ(back.rgb, img.rgb);
}

TEST(Png, BadInputIsAnErrorNotACrash) {
  TempDir dir;
  emu::RgbImage out;
  std::string error;
  // A missing file fails, and the message names the file.
  EXPECT_FALSE(emu::readPng(dir.file("missing.png"), out, &error));
  EXPECT_NE(error.find("missing.png"), std::string::npos);
  { std::ofstream(dir.file("junk.png")) << "\x89PNG\r\n\x1a\n not really"; }
  // A file that starts with the PNG signature but holds nothing valid fails, and out keeps width
  // 0.
  EXPECT_FALSE(emu::readPng(dir.file("junk.png"), out, &error));
  EXPECT_EQ(out.width, 0);
  gImage empty(eSize(0, 0), 8);
  // A 0x0 image is refused rather than written.
  EXPECT_FALSE(emu::writePixmapPng(empty, rainbow(), dir.file("e.png"), &error));
  gImage img(eSize(4, 4), 8);
  // Writing into a directory that does not exist fails with a non-empty message.
  EXPECT_FALSE(emu::writePixmapPng(img, rainbow(), dir.file("no/such/dir/x.png"), &error));
  EXPECT_FALSE(error.empty());
}

TEST(Compare, ToleranceAndSize) {
  emu::RgbImage a;
  a.width = 10;
  a.height = 10;
  // 10x10 pixels means 300 channel bytes, all set to 100.
  a.rgb.assign(300, 100);
  emu::RgbImage b = a;
  b.rgb[3 * 42 + 1] = 103;   // one pixel, green off by 3
  b.rgb[3 * 7 + 2] = 98;     // another, blue off by 2
  struct Case { int tolerance; double fraction; };
  // Pixel 42 is off by 3 and pixel 7 by 2. Tolerance 0 counts both (2 of 100 pixels), 2 counts
  // only the one off by 3, and 3 counts none. The largest channel difference stays 3 whatever the
  // tolerance.
  for (const Case& c : {Case{0, 0.02}, Case{2, 0.01}, Case{3, 0.0}}) {
    const emu::ImageDifference d = emu::compareImages(a, b, c.tolerance);
    EXPECT_TRUE(d.sameSize);
    EXPECT_DOUBLE_EQ(d.differingFraction, c.fraction) << c.tolerance;
    EXPECT_EQ(d.maxChannelDifference, 3);
  }
  emu::RgbImage c = a;
  c.width = 5;
  c.height = 20;
  // Same pixel count (5x20 = 100) but other dimensions: not the same size, and every pixel counts
  // as differing.
  const emu::ImageDifference d = emu::compareImages(a, c);
  EXPECT_FALSE(d.sameSize);
  EXPECT_EQ(d.differingFraction, 1.0);
}

}  // namespace
