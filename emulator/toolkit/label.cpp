// eDecoWidget (skin decorations) and eLabel (text).
#include <cstdlib>
#include <host/gui/elabel.h>
#include <host/gui/gpainter.h>
#include <host/gui/eskin.h>
#include "emulator/graphics/font.h"
#include "internal.h"

// The deco name is copied in, and a null name is stored as an empty one. No deco is looked up
// here: loadDeco or a geometry change does that.
eDecoWidget::eDecoWidget(eWidget* aparent, int atakefocus, const char* deco)
    : eWidget(aparent, atakefocus), decoName(deco ? deco : "") {}

// The skin is looked up before the lock is taken. Found-state and border are recorded under the
// lock, and invalidate runs after it is released. Returns 1 when the active skin has a deco of
// this name, else 0.
int eDecoWidget::loadDeco() {
  tk::Deco d = tk::deco(decoName);
  {
    tk::Guard g(tk::lock());
    decoLoaded = d.found;
    decoBorder = d.found ? d.border : 0;
    recalcClientRect();
  }
  invalidate();
  return d.found ? 1 : 0;
}

// The name is stored under the lock, and loadDeco is called only after the lock is released,
// because loadDeco takes the same lock itself.
void eDecoWidget::setDeco(const char* deco) {
  {
    tk::Guard g(tk::lock());
    decoName = deco ? deco : "";
  }
  loadDeco();
}

int eDecoWidget::setProperty(const eString& prop, const eString& value) {
  if (prop == "deco") {
    setDeco(value.c_str());
    return 0;
  }
  return eWidget::setProperty(prop, value);
}

void eDecoWidget::recalcClientRect() {
  // The border of the skin's deco is taken whenever the geometry changes.
  tk::Deco d = tk::deco(decoName);
  decoLoaded = d.found;
  decoBorder = d.found ? d.border : 0;
  // Example: a 100x40 widget with border 3 gets client rect (3,3,94,34). Without a deco the border
  // is 0 and the client area is the whole widget.
  clientrect = eRect(decoBorder, decoBorder, size.width() - 2 * decoBorder, size.height() - 2 * decoBorder);
}

eLabel::eLabel(eWidget* aparent, int aflags, int atakefocus, const char* deco)
    : eDecoWidget(aparent, atakefocus, deco), flags(aflags) {}

void eLabel::setFlags(int f) {
  {
    tk::Guard g(tk::lock());
    flags = f;
  }
  invalidate();
}

void eLabel::setAlign(int a) {
  {
    tk::Guard g(tk::lock());
    align = a;
  }
  invalidate();
}

void eLabel::setShortcutPixmap(const eString& s) {
  {
    tk::Guard g(tk::lock());
    shortcutPixmap = s;
  }
  invalidate();
}

namespace tk {
// The colour of a shortcut mark.
gColor shortcutColor(const eString& name) {
  eSkin* s = eSkin::getActive();
  if (name == "red") return s->queryColor("std_red");
  if (name == "green") return s->queryColor("std_green");
  if (name == "yellow") return s->queryColor("std_yellow");
  if (name == "blue") return s->queryColor("std_blue");
  return s->queryColor("std_gray");
}

// Text of a label-like widget in its client area, with an optional shortcut mark in front.
void drawLabelText(gPainter* p, const gFont& font, const eRect& client, const eString& text, int align,
                   bool vcenter, bool wrap, const eString& mark) {
  eRect box = client;
  if (!mark.empty()) {
    // The mark is a square of side min(height-8, 16). Example: a 20 px high client gives 12. A 10
    // px high one gives 2, which fails the next test, so no mark is drawn and the text keeps the
    // full box.
    int m = std::min(client.height() - 8, 16);
    if (m > 2) {
      gColor fg = p->foregroundColor();
      p->setForegroundColor(shortcutColor(mark));
      // The square sits 4 px from the left edge, centred vertically.
      p->fill(eRect(client.left() + 4, client.top() + (client.height() - m) / 2, m, m));
      // The label's own colour is restored so the text is not drawn in the mark's colour.
      p->setForegroundColor(fg);
      // Text starts 6 px past the square: 4 px margin plus m plus 6 makes m + 10.
      box = eRect::fromCorners(client.left() + m + 10, client.top(), client.right(), client.bottom());
    }
  }
  // Only the low two bits of align reach renderText as alignment.
  int f = align & 3;
  if (vcenter) f |= gPainter::RT_VALIGN_CENTER;
  // Lines that do not fit the box get a smaller font (down to two thirds) rather than be cut.
  if (text.find('\n') != std::string::npos || wrap) {
    int wrapWidth = wrap ? box.width() : 0;
    gFont fitted = font;
    // Example: an 18 pt font may shrink to 12 pt, one point per measurement, stopping as soon as
    // the measured height fits. The floor of 1 keeps tiny fonts from reaching 0.
    int smallest = std::max(1, font.pointSize * 2 / 3);
    while (fitted.pointSize > smallest && emu::textExtent(fitted, text, wrapWidth).height() > box.height())
      fitted.pointSize--;
    // The painter keeps the smaller font after this call.
    if (fitted.pointSize != font.pointSize) p->setFont(fitted);
  }
  if (wrap) f |= gPainter::RT_WRAP;
  p->renderText(box, text, f);
}
}  // namespace tk

void eLabel::redrawWidget(gPainter* p, const eRect&) {
  tk::Guard g(tk::lock());
  if (text.empty() && shortcutPixmap.empty()) return;
  p->setForegroundColor(getForegroundColor());
  p->setFont(getFont());
  // Vertical centring is on unless 0x100 is set and flagVCenter is clear. 0x200 turns wrapping on.
  tk::drawLabelText(p, getFont(), clientrect, text, align, (flags & flagVCenter) || !(flags & 0x100), (flags & 0x200) != 0,
                    shortcutPixmap);
}

int eLabel::setProperty(const eString& prop, const eString& value) {
  if (prop == "align") {
    if (value == "left") setAlign(gPainter::RT_HALIGN_LEFT);
    else if (value == "right") setAlign(gPainter::RT_HALIGN_RIGHT);
    else if (value == "center") setAlign(gPainter::RT_HALIGN_CENTER);
    else return -1;
    return 0;
  }
  if (prop == "valign") {
    // "top" clears flagVCenter and sets 0x100, the bit that turns centring off in redrawWidget. An
    // unknown value returns -1, and nothing changes.
    if (value == "center") setFlags(flags | flagVCenter);
    else if (value == "top") setFlags((flags & ~flagVCenter) | 0x100);
    else return -1;
    return 0;
  }
  if (prop == "wrap") {
    // Any value other than "on" or "1" clears wrapping.
    setFlags(value == "on" || value == "1" ? (flags | 0x200) : (flags & ~0x200));
    return 0;
  }
  if (prop == "shortcutPixmap") {
    setShortcutPixmap(value);
    return 0;
  }
  return eDecoWidget::setProperty(prop, value);
}
