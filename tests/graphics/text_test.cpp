/*
 * Tests text drawing on an 8-bit canvas through gPainter and the emulator's font helpers. Each
 * test renders into a fresh Canvas and measures the result with the pixels helpers. The checks
 * cover placement inside the box, alignment, line breaks and wrapping, clipping, font families,
 * shading through the active palette, UTF-8 decoding and rendering from two threads. layoutText,
 * fontMetrics and textExtent are also checked directly for line breaking and size.
 */
#include <thread>

#include <gtest/gtest.h>
#include <host/gui/gpainter.h>

#include "emulator/graphics/font.h"
#include "emulator/graphics/screen.h"
#include "pixels.h"

namespace {

// Renders into a 300x120 bitmap cleared to 0, white (255) on black (0) with the grey palette.
struct Canvas {
  gImage img{eSize(300, 120), 8};
  // Paints over the whole image, with its origin at the top-left corner.
  gPainter painter{img, ePoint(0, 0), eRect(0, 0, 300, 120)};
  Canvas(const char* family = "Regular", int size = 20) {
    painter.setForegroundColor(255);
    painter.setBackgroundColor(0);
    painter.setFont(gFont(family, size));
  }
  eRect draw(const eRect& box, const std::string& text, int flags = 0) {
    painter.renderText(box, text, flags);
    // The ink box is measured over the whole image, not just this call's box, so tests that
    // compare draws use separate canvases.
    return pixels::inkBox(img);
  }
};

// True only for a non-empty inner rect lying within outer, so an empty ink box always fails.
bool inside(const eRect& inner, const eRect& outer) {
  return !inner.isEmpty() && inner.x1 >= outer.x1 && inner.y1 >= outer.y1 && inner.x2 <= outer.x2 &&
         inner.y2 <= outer.y2;
}

TEST(Text, InkStaysInsideTheBox) {
  const eRect box(20, 10, 120, 40);
  Canvas c;
  const eRect ink = c.draw(box, "Frequenza 10800");
  EXPECT_TRUE(inside(ink, box));
  EXPECT_GT(pixels::count(c.img, 255), 50);
  // Too long for its box: cut at the box, not beyond.
  Canvas d;
  const eRect cut = d.draw(eRect(20, 10, 60, 14), "Sintonia canali in corso......");
  EXPECT_TRUE(inside(cut, eRect(20, 10, 60, 14)));
  // The ink reaches within 5 pixels of the box's right edge at 80, so long text is cut at the box
  // rather than stopping short of it.
  EXPECT_GE(cut.x2, 75);
}

TEST(Text, HorizontalAlignmentMovesTheInk) {
  const eRect box(0, 0, 300, 40);
  // Three canvases so each ink box holds a single rendering.
  Canvas l, m, r;
  const eRect left = l.draw(box, "10800", gPainter::RT_HALIGN_LEFT);
  const eRect centre = m.draw(box, "10800", gPainter::RT_HALIGN_CENTER);
  const eRect right = r.draw(box, "10800", gPainter::RT_HALIGN_RIGHT);
  EXPECT_LT(left.x1, 5);
  EXPECT_GT(right.x2, 295);
  EXPECT_LT(left.x1, centre.x1);
  EXPECT_LT(centre.x1, right.x1);
  // The centred ink's midpoint lies within 3 pixels of 150, half the 300-wide box.
  EXPECT_NEAR((centre.x1 + centre.x2) / 2, 150, 3);
  // Alignment only shifts the ink: its width and top row stay the same.
  EXPECT_EQ(left.width(), right.width());
  EXPECT_EQ(left.y1, right.y1);
}

TEST(Text, VerticalCentring) {
  const eRect box(0, 0, 300, 120);
  Canvas top, mid;
  const eRect a = top.draw(box, "SNR", 0);
  const eRect b = mid.draw(box, "SNR", gPainter::RT_VALIGN_CENTER);
  EXPECT_LT(a.y1, 15);
  // With flags 0 the ink sits near the top; centred in the 120-high box, its midpoint is within 6
  // of 60.
  EXPECT_NEAR((b.y1 + b.y2) / 2, 60, 6);
  EXPECT_EQ(a.height(), b.height());
}

TEST(Text, LineBreaksAndWrapping) {
  emu::FontMetrics m;
  ASSERT_TRUE(emu::fontMetrics(gFont("Regular", 20), m));
  ASSERT_GT(m.lineHeight, 15);
  Canvas one, two;
  const eRect a = one.draw(eRect(0, 0, 300, 120), "TV");
  const eRect b = two.draw(eRect(0, 0, 300, 120), "TV\nRD");
  // A second line adds about one line height, with 2 pixels of slack.
  EXPECT_GE(b.height(), a.height() + m.lineHeight - 2);

  const std::string words = "ch. trovati TV RD DT";
  const eRect narrow(10, 0, 70, 120);
  Canvas flat, wrapped;
  const eRect f = flat.draw(narrow, words);
  // Without RT_WRAP the words stay on one line cut at the box; with it they take at least two
  // lines and stay inside.
  const eRect w = wrapped.draw(narrow, words, gPainter::RT_WRAP);
  EXPECT_LT(f.height(), m.lineHeight);
  EXPECT_GE(w.height(), 2 * m.lineHeight);
  EXPECT_TRUE(inside(w, narrow));

  // Broken at width 70, each line is at most 70 pixels wide, non-empty and never starts with a
  // space.
  const auto lines = emu::layoutText(gFont("Regular", 20), words, 70);
  ASSERT_GE(lines.size(), 2u);
  for (const auto& line : lines) {
    EXPECT_LE(line.width, 70);
    ASSERT_FALSE(line.text.empty());
    EXPECT_NE(line.text.front(), U' ');
  }
  // A word longer than the line is broken, never lost.
  const auto broken = emu::layoutText(gFont("Regular", 20), "MMMMMMMMMM", 40);
  std::u32string joined;
  for (const auto& line : broken) joined += line.text;
  // Joined again, the pieces give all ten letters, and more than two pieces shows the 40-pixel
  // limit forced several breaks.
  EXPECT_EQ(joined, U"MMMMMMMMMM");
  EXPECT_GT(broken.size(), 2u);
}

TEST(Text, PainterClipCutsTheText) {
  Canvas c;
  // The painter's 30-wide clip cuts the text even though its box is 300 wide.
  c.painter.clip(eRect(0, 0, 30, 120));
  const eRect ink = c.draw(eRect(0, 0, 300, 120), "Frequenze da saltare");
  EXPECT_TRUE(inside(ink, eRect(0, 0, 30, 120)));
  EXPECT_GE(ink.x2, 27);
}

TEST(Text, FamiliesAndBoldInk) {
  EXPECT_EQ(emu::fontFileFor("Regular"), "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  EXPECT_EQ(emu::fontFileFor("Bold"), "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
  // An unregistered family falls back to the regular font file.
  EXPECT_EQ(emu::fontFileFor("Replacement"), "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  Canvas regular("Regular"), bold("Bold");
  regular.draw(eRect(0, 0, 300, 120), "Finito");
  bold.draw(eRect(0, 0, 300, 120), "Finito");
  // Bold puts down more ink than regular for the same text.
  EXPECT_GT(pixels::inked(bold.img).size(), pixels::inked(regular.img).size());
}

TEST(Text, MissingFontFileDrawsNothing) {
  // A family whose file does not exist draws no ink, and its extent is an empty size.
  emu::registerFontFamily("Nowhere", "/nonexistent/font.ttf");
  Canvas c("Nowhere");
  c.draw(eRect(0, 0, 300, 120), "Avviso");
  EXPECT_TRUE(pixels::inked(c.img).empty());
  EXPECT_EQ(emu::textExtent(gFont("Nowhere", 20), "Avviso"), eSize());
}

TEST(Text, SizeFollowsThePointSize) {
  const eSize small = emu::textExtent(gFont("Regular", 16), "12970");
  const eSize large = emu::textExtent(gFont("Regular", 32), "12970");
  EXPECT_GT(small.width(), 0);
  // Doubling the point size about doubles the width, within 4 pixels.
  EXPECT_NEAR(large.width(), 2 * small.width(), 4);
  // Three lines measure exactly three single-line heights.
  EXPECT_EQ(emu::textExtent(gFont("Regular", 16), "a\nb\nc").height(), 3 * small.height());
}

TEST(Text, EdgesAreShadedOnTheGreyPalette) {
  Canvas c("Regular", 24);
  c.draw(eRect(0, 0, 300, 120), "Orizzontale");
  int between = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 300; ++x) between += *c.img.pixel(x, y) > 0 && *c.img.pixel(x, y) < 255;
  // More than 20 pixels strictly between 0 and 255 show that edges are drawn in intermediate grey
  // indices.
  EXPECT_GT(between, 20);
}

TEST(Text, ShadesComeFromTheActivePalette) {
  gPalette pal;
  pal.colors.assign(256, gRGB(255, 0, 0));   // far from any grey
  pal.colors[0] = gRGB(0, 0, 0);
  pal.colors[1] = gRGB(255, 255, 255);
  pal.colors[2] = gRGB(128, 128, 128);
  // Only entries 0, 1 and 2 are black, white and mid grey; every other entry is red.
  emu::setPaletteProvider([pal] { return pal; });
  Canvas c;
  // Index 1 is white in this palette.
  c.painter.setForegroundColor(1);
  c.draw(eRect(0, 0, 300, 120), "Verticale");
  emu::setPaletteProvider(nullptr);
  int ones = 0, twos = 0, others = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 300; ++x) {
      const int v = *c.img.pixel(x, y);
      ones += v == 1;
      twos += v == 2;
      others += v > 2;
    }
  EXPECT_GT(ones, 0);
  EXPECT_GT(twos, 0);
  // Edge shades are taken from the active palette: only the black, white and grey entries are
  // used, never a red one.
  EXPECT_EQ(others, 0);
}

TEST(Text, Utf8AndLatin1Bytes) {
  // Valid UTF-8 decodes to code points, and bytes that do not form a complete, valid sequence are
  // each taken as a Latin-1 code point.
  EXPECT_EQ(emu::decodeUtf8("Qualit\xC3\xA0"), U"Qualit\u00E0");
  EXPECT_EQ(emu::decodeUtf8("Qualit\xE0"), U"Qualit\u00E0");        // a Latin-1 byte
  EXPECT_EQ(emu::decodeUtf8("\xE2\x82\xAC"), U"\u20AC");
  EXPECT_EQ(emu::decodeUtf8("\xC0\x80"), U"\u00C0\u0080");           // overlong
  EXPECT_EQ(emu::decodeUtf8("\xE2\x82"), U"\u00E2\u0082");           // cut short
}

TEST(Text, RendersFromSeveralThreads) {
  Canvas a, b;
  // Both threads render at the same time onto separate canvases, and both must end with ink.
  std::thread t([&] {
    for (int n = 0; n < 30; ++n) a.painter.renderText(eRect(0, 0, 300, 120), "ber " + std::to_string(n), 0);
  });
  for (int n = 0; n < 30; ++n) b.painter.renderText(eRect(0, 0, 300, 120), "snr " + std::to_string(n), 0);
  t.join();
  EXPECT_FALSE(pixels::inked(a.img).empty());
  EXPECT_FALSE(pixels::inked(b.img).empty());
}

}  // namespace
