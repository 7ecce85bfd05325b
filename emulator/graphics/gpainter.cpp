// The painter: widget coordinates, a clip stack, fills, lines, copies and text.
#include <host/gui/gpainter.h>

#include <climits>
#include <cstring>

#include "emulator/graphics/font.h"
#include "emulator/toolkit/internal.h"
#include "emulator/graphics/screen.h"

namespace {

using i64 = long long;

// Saturates a 64-bit value to the int range instead of wrapping, e.g. INT_MAX - 5 plus 10 gives
// INT_MAX.
int clampInt(i64 v) { return v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : int(v); }

// Moves a rectangle without overflowing on wild coordinates.
eRect moved(const eRect& r, ePoint by) {
  // Each corner is summed in 64 bits and then saturated, so a rectangle near INT_MAX shifted by
  // the origin stays pinned at the edge rather than wrapping to a negative coordinate.
  return eRect::fromCorners(clampInt(i64(r.x1) + by.x()), clampInt(i64(r.y1) + by.y()),
                            clampInt(i64(r.x2) + by.x()), clampInt(i64(r.y2) + by.y()));
}

// A pixmap without data or with an empty size gives an empty rectangle, so every clip built from
// it is empty and no drawing call touches its pixels.
eRect targetRect(const gPixmap& p) {
  if (!p.data || p.x.isEmpty()) return eRect();
  return eRect(0, 0, p.x.width(), p.x.height());
}

// Holds a pixel mutex for one scope; a null pointer means no locking, used when the pixmap has no
// lock or when the same mutex is already held.
class PixelGuard {
public:
  explicit PixelGuard(gPixelLock* am) : m(am) { if (m) m->mutex.lock(); }
  ~PixelGuard() { if (m) m->mutex.unlock(); }
  PixelGuard(const PixelGuard&) = delete;
  PixelGuard& operator=(const PixelGuard&) = delete;
private:
  gPixelLock* m;
};

// Squared RGB distance to (r, g, b); alpha plays no part.
int distance2(const gRGB& a, int r, int g, int b) {
  const int dr = a.r - r, dg = a.g - g, db = a.b - b;
  return dr * dr + dg * dg + db * db;
}

// Anti-aliased text on a palette bitmap: coverage is quantised to a few steps
// between background and foreground, each drawn with the nearest opaque entry.
constexpr int kShades = 4;   // steps 1..kShades-1 blend, kShades is the foreground

struct Shades {
  int index[kShades + 1] = {};
  bool blend = true;
};

// Builds the colour index for each coverage step. With kShades 4, step 1 aims a quarter of the way
// from background to foreground, and steps 2 and 3 half and three quarters of the way.
Shades shadesFor(gColor fg, gColor bg) {
  Shades s;
  for (int& i : s.index) i = fg;
  const gPalette pal = emu::activePalette();
  const int n = int(pal.colors.size());
  // An index outside the palette, or a background with a != 0 (see-through), turns blending off;
  // every step then stays the foreground index.
  if (fg < 0 || fg >= n || bg < 0 || bg >= n || pal.colors[size_t(bg)].a != 0) {
    // Nothing to blend with (unknown or see-through background): hard edges.
    s.blend = false;
    return s;
  }
  const gRGB f = pal.colors[size_t(fg)], b = pal.colors[size_t(bg)];
  for (int step = 1; step < kShades; ++step) {
    // Integer interpolation per channel: background red 0 and foreground red 200 give 50 at step 1
    // and 150 at step 3.
    const int r = b.r + (f.r - b.r) * step / kShades;
    const int g = b.g + (f.g - b.g) * step / kShades;
    const int bl = b.b + (f.b - b.b) * step / kShades;
    // The search starts from the nearer end, background for step 1 and foreground for steps 2 and
    // 3, so a tie keeps that end; only opaque entries (a == 0) can replace it.
    int best = step * 2 < kShades ? int(bg) : int(fg);
    int bestD = distance2(pal.colors[size_t(best)], r, g, bl);
    for (int i = 0; i < n; ++i) {
      if (pal.colors[size_t(i)].a != 0) continue;
      const int d = distance2(pal.colors[size_t(i)], r, g, bl);
      if (d < bestD) {
        bestD = d;
        best = i;
      }
    }
    s.index[step] = best;
  }
  // Full coverage is always the exact foreground index; index[0] is left as foreground but is
  // never drawn.
  s.index[kShades] = fg;
  return s;
}

}  // namespace

// The bottom of the clip stack is bounds, in target coordinates and not moved by origin, cut to
// the pixmap.
gPainter::gPainter(gPixmap& atarget, ePoint aorigin, eRect bounds) : target(atarget), origin(aorigin) {
  clips.push_back(bounds.intersect(targetRect(target)));
}

gPainter::~gPainter() = default;

void gPainter::clip(const eRect& area) {
  // The new clip is shifted into target coordinates and intersected with the current top, so
  // nested clips can only narrow.
  clips.push_back(moved(area, origin).intersect(clips.back()));
}

void gPainter::clippop() {
  // The constructor's entry is never popped, so an extra clippop still leaves drawing limited to
  // the bounds.
  if (clips.size() > 1) clips.pop_back();   // the widget's bounds stay
}

void gPainter::setForegroundColor(const gColor& color) { fg = color; }
void gPainter::setBackgroundColor(const gColor& color) { bg = color; }
void gPainter::setFont(const gFont& afont) { font = afont; }

void gPainter::fill(const eRect& area) {
  target.fill(moved(area, origin).intersect(clips.back()), fg);
}

// Fills the whole current clip with the background colour.
void gPainter::clear() { target.fill(clips.back(), bg); }

void gPainter::line(ePoint start, ePoint end) {
  if (clips.back().isEmpty()) return;
  // Points stay in widget coordinates; target.line adds origin and applies the clip.
  target.line(start, end, fg, clips.back(), origin);
}

void gPainter::blit(gPixmap& src, ePoint pos, const eRect& area, int flags) {
  // A source whose bytes per pixel differ from the target's is not converted; nothing is copied.
  if (!src.data || src.x.isEmpty() || src.bypp != target.bypp) return;
  eRect dst = moved(eRect(0, 0, src.x.width(), src.x.height()), pos);
  // A non-null area, in widget coordinates, further limits the copy before the shift by origin.
  if (!area.isNull()) dst = dst.intersect(area);
  dst = moved(dst, origin).intersect(clips.back());
  if (dst.isEmpty()) return;
  // Where the source's (0, 0) lands on the target.
  const i64 sx0 = i64(pos.x()) + origin.x(), sy0 = i64(pos.y()) + origin.y();

  // Lock order: source before target; one lock when both share the pixels.
  PixelGuard srcGuard(src.pixelLock);
  // When source and target share one lock it is taken only once, so the same mutex is never locked
  // twice here.
  PixelGuard dstGuard(target.pixelLock == src.pixelLock ? nullptr : target.pixelLock);
  const int bypp = target.bypp;
  const size_t rowBytes = size_t(dst.width()) * size_t(bypp);
  if (!(flags & BT_ALPHATEST) || bypp != 1) {
    // Within one bitmap, an image moving down is copied from its last row up.
    const bool bottomUp = src.data == target.data && sy0 > 0;
    for (int n = 0; n < dst.height(); ++n) {
      const int y = bottomUp ? dst.y2 - 1 - n : dst.y1 + n;
      // Source coordinates are target coordinates minus where the source origin landed; dst lies
      // inside the shifted source rectangle, so they stay inside the source.
      const uint8_t* from = static_cast<const uint8_t*>(src.data) + (i64(y) - sy0) * src.stride +
                            (i64(dst.x1) - sx0) * bypp;
      uint8_t* to = static_cast<uint8_t*>(target.data) + i64(y) * target.stride + i64(dst.x1) * bypp;
      std::memmove(to, from, rowBytes);
    }
    return;
  }
  // Alpha test: see-through palette entries of the source (index 0 when it
  // has no palette) leave the target as it is.
  bool clear[256] = {};
  if (src.clut.colors.empty()) {
    clear[0] = true;
  } else {
    // Entries past 256 are ignored; indices beyond the palette count as opaque and are copied.
    for (size_t i = 0; i < src.clut.colors.size() && i < 256; ++i) clear[i] = src.clut.colors[i].a != 0;
  }
  for (int y = dst.y1; y < dst.y2; ++y) {
    const uint8_t* from = static_cast<const uint8_t*>(src.data) + (i64(y) - sy0) * src.stride + (i64(dst.x1) - sx0);
    uint8_t* to = static_cast<uint8_t*>(target.data) + i64(y) * target.stride + dst.x1;
    for (int x = 0; x < dst.width(); ++x)
      if (!clear[from[x]]) to[x] = from[x];
  }
}

void gPainter::renderText(const eRect& box, const std::string& text, int flags) {
  const eRect b = moved(box, origin);
  const eRect area = b.intersect(clips.back());
  // Text is drawn only into 8-bit palette targets.
  if (area.isEmpty() || text.empty() || target.bypp != 1) return;

  emu::FontMetrics m;
  if (!emu::fontMetrics(font, m)) return;
  const std::vector<emu::TextLine> lines = emu::layoutText(font, text, (flags & RT_WRAP) ? b.width() : 0);
  if (lines.empty()) return;

  i64 top = b.y1;
  // Centres the block: a box 100 high with two lines of 30 moves the top down by 20; taller text
  // gives a negative shift and overflows both edges equally.
  if (flags & RT_VALIGN_CENTER) top += (i64(b.height()) - i64(lines.size()) * m.lineHeight) / 2;

  const Shades shades = shadesFor(fg, bg);
  std::vector<emu::GlyphPtr> glyphs;
  PixelGuard guard(target.pixelLock);
  for (size_t n = 0; n < lines.size(); ++n) {
    const emu::TextLine& line = lines[n];
    const i64 baseline = top + i64(n) * m.lineHeight + m.ascender;
    // A line is skipped only when a full line height on either side of its baseline misses the
    // clip, a generous bound that never drops visible pixels.
    if (baseline - m.lineHeight > area.y2 || baseline + m.lineHeight < area.y1) continue;
    i64 pen = b.x1;
    if ((flags & 3) == RT_HALIGN_RIGHT) pen = i64(b.x2) - line.width;
    else if ((flags & 3) == RT_HALIGN_CENTER) pen = b.x1 + (i64(b.width()) - line.width) / 2;
    // The font store's lock nests inside the pixel lock; it never takes one itself.
    if (!emu::fontGlyphs(font, line.text, glyphs)) return;
    for (const emu::GlyphPtr& g : glyphs) {
      const i64 gx = pen + g->left, gy = baseline - g->top;
      // The pen advances even for clipped glyphs, so later glyphs keep their places.
      pen += g->advance;
      if (gx >= area.x2 || gy >= area.y2 || gx + g->width <= area.x1 || gy + g->height <= area.y1) continue;
      const int x0 = int(std::max<i64>(gx, area.x1)), x1 = int(std::min<i64>(gx + g->width, area.x2));
      const int y0 = int(std::max<i64>(gy, area.y1)), y1 = int(std::min<i64>(gy + g->height, area.y2));
      for (int y = y0; y < y1; ++y) {
        const uint8_t* cov = g->coverage.data() + size_t(y - gy) * size_t(g->width);
        uint8_t* row = static_cast<uint8_t*>(target.data) + i64(y) * target.stride;
        for (int x = x0; x < x1; ++x) {
          const int c = cov[x - gx];
          if (shades.blend) {
            // Coverage is rounded to the nearest step: 31 gives 0 and is skipped, 64 gives 1, 255
            // gives 4.
            const int step = (c * kShades + 127) / 255;
            if (step > 0) row[x] = uint8_t(shades.index[step]);
          } else if (c >= 128) {
            row[x] = uint8_t(fg);
          }
        }
      }
    }
  }
}
