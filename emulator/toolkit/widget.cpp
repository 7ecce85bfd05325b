// eWidget: the tree, geometry, visibility, focus, events and painting.
#include <atomic>
#include <algorithm>
#include <vector>
#include <host/gui/ewidget.h>
#include <host/gui/gpainter.h>
#include <host/gui/elabel.h>
#include <host/gui/ewindow.h>
#include <emulator/box/box.h>
#include "emu.h"
#include "emulator/graphics/font.h"
#include "emulator/graphics/screen.h"
#include "internal.h"

namespace {

// Set while the Desktop is being constructed, so the eWidget constructor neither recurses into
// emu::desktop() nor starts the desktop hidden.
std::atomic<bool> makingDesktop{false};
eWidget* theDesktop = nullptr;

class Desktop : public eWidget {
public:
  Desktop() : eWidget(nullptr, 0) {
    move(ePoint(0, 0));
    resize(eSize(emu::screenWidth, emu::screenHeight));
    setFont(gFont("Regular", 20));
    setName("desktop");
  }
  // See-through: the screen's background (the video plane) shows between windows.
  void eraseBackground(gPainter*, const eRect&) override {}
};

// True when a is w itself or any of w's ancestors.
bool isAncestor(const eWidget* a, const eWidget* w) {
  for (; w; w = w->getParent())
    if (w == a) return true;
  return false;
}

// Depth-first, parents before their children, skipping hidden subtrees entirely; this order is the
// cycle that focusNext walks.
void collectFocusable(eWidget* w, std::vector<eWidget*>& out) {
  for (eWidget* c : w->getChildren()) {
    if (!(c->getState() & tk::kStateVisible)) continue;
    if (eToolkit::takesFocus(c)) out.push_back(c);
    collectFocusable(c, out);
  }
}

// The keys that can press a shortcut, by the toolkit's one table of key names.
const char* shortcutOf(int key) {
  bool shortcut = (key >= key0 && key <= key9) || key == keyRed || key == keyGreen || key == keyYellow ||
                  key == keyBlue || key == keyMenu;
  return shortcut ? emu::keyName(key) : nullptr;
}

// Only visible widgets match, searched depth-first, and the first match wins; callers hold the
// tree lock.
eWidget* findShortcut(eWidget* w, const eString& name) {
  for (eWidget* c : w->getChildren()) {
    if (!(c->getState() & tk::kStateVisible)) continue;
    if (c->getShortcut() == name) return c;
    if (eWidget* r = findShortcut(c, name)) return r;
  }
  return nullptr;
}

}  // namespace

namespace tk {

// Recursive so that a thread already holding it can take it again, as search does when it
// recurses; it is never deleted, so it stays usable however late a widget is destroyed.
std::recursive_mutex& lock() {
  static std::recursive_mutex* m = new std::recursive_mutex;
  return *m;
}

}  // namespace tk

namespace emu {

eWidget* desktop() {

  tk::Guard g(tk::lock());
  if (!theDesktop) {
    // Raised around the construction only, so that later parentless widgets are attached to this
    // desktop.
    makingDesktop = true;
    theDesktop = new Desktop;   // lives as long as the process
    makingDesktop = false;
    // The screen paints the tree and takes its colours from the active skin.
    Screen::Desktop hook;
    // Lets the screen run its own code under the tree lock.
    hook.withTreeLock = [](const std::function<void()>& fn) {
      tk::Guard lg(tk::lock());
      fn();
    };
    hook.paint = [](gPainter& painter, const eRect& area) {
      // Reads theDesktop at each call, so once the desktop is deleted painting does nothing.
      if (eWidget* d = theDesktop) eToolkit::paintTree(d, painter, area);
    };
    Screen::instance().setDesktop(hook);
    registerFontFamily("Mono", "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
    setPaletteProvider([] { return currentPalette(); });
  }
  return theDesktop;
}

std::recursive_mutex& treeLock() { return tk::lock(); }


}  // namespace emu

eWidget::eWidget(eWidget* aparent, int atakefocus) : parent(aparent), takefocus(atakefocus) {
  tk::Guard g(tk::lock());
  // A widget without a parent is attached to the desktop, except the desktop itself.
  if (!parent && !makingDesktop) parent = emu::desktop();
  // Top-level widgets start hidden; children are shown with their parent.
  state = (parent && parent != theDesktop) || makingDesktop ? 1 : 0;
  // Appending puts a new widget on top of its siblings, since paintAt paints children in list
  // order.
  if (parent) parent->children.push_back(this);
}

eWidget::~eWidget() {
  // Any modal level running for this widget is ended first.
  tk::quitLevel(this, -1);
  for (;;) {
    eWidget* c;
    {
      tk::Guard g(tk::lock());
      if (children.empty()) break;
      c = children.front();
    }
    // Deleted without the lock held; each child's destructor removes it from children, so the loop
    // ends when the list is empty.
    delete c;   // unlinks itself
  }
  tk::Guard g(tk::lock());
  // Clears the focus pointer in every ancestor that points here, so no top-level widget keeps a
  // dangling focus.
  for (eWidget* a = parent; a; a = a->parent)
    if (a->focus == this) a->focus = nullptr;
  if (parent) parent->children.remove(this);
  if (this == theDesktop) theDesktop = nullptr;
}

void eWidget::move(ePoint p) {
  {
    tk::Guard g(tk::lock());
    position = p;
  }
  invalidate();
  // The event is sent after the lock is released.
  event(eWidgetEvent(eWidgetEvent::changedPosition));
}

void eWidget::resize(eSize s) {
  {
    tk::Guard g(tk::lock());
    size = s;
    recalcClientRect();
  }
  invalidate();
  event(eWidgetEvent(eWidgetEvent::changedSize));
}

// Moves the widget so that its client area's top-left lands at p: a client offset of (4,20) and p
// = (100,100) put the widget at (96,80).
void eWidget::cmove(ePoint p) {
  ePoint off;
  {
    tk::Guard g(tk::lock());
    off = clientrect.topLeft();
  }
  move(p - off);
}

// Keeps the frame margins: at 200x150 with a 192x126 client area, cresize(100,50) resizes to
// 108x74.
void eWidget::cresize(eSize s) {
  int dw, dh;
  {
    tk::Guard g(tk::lock());
    dw = size.width() - clientrect.width();
    dh = size.height() - clientrect.height();
  }
  resize(eSize(s.width() + dw, s.height() + dh));
}

ePoint eWidget::getAbsolutePosition() const {
  tk::Guard g(tk::lock());
  ePoint p = position;
  // Adds each ancestor's position and client offset, giving the position in desktop coordinates.
  for (const eWidget* w = parent; w; w = w->parent) p = p + w->position + w->clientrect.topLeft();
  return p;
}

void eWidget::setName(const char* n) {
  tk::Guard g(tk::lock());
  name = n ? n : "";
}

eWidget* eWidget::search(const eString& n) {
  tk::Guard g(tk::lock());
  // All direct children are checked before any subtree is searched; the first match in that order
  // is returned.
  for (eWidget* c : children)
    if (c->name == n) return c;
  for (eWidget* c : children)
    if (eWidget* r = c->search(n)) return r;
  return nullptr;
}

void eWidget::show() {
  bool was;
  {
    tk::Guard g(tk::lock());
    was = state & tk::kStateVisible;
    state |= tk::kStateVisible;
    // Moving a top-level window to the end of the desktop's children makes it paint last, on top
    // of the others.
    if (parent && parent == theDesktop) {
      // Showing a window raises it.
      parent->children.remove(this);
      parent->children.push_back(this);
    }
  }
  invalidate();
  // The repaint happens on every call, but willShow is sent only when the widget was hidden
  // before.
  if (!was) event(eWidgetEvent(eWidgetEvent::willShow));
}

void eWidget::hide() {
  {
    tk::Guard g(tk::lock());
    if (!(state & tk::kStateVisible)) return;
    state &= ~tk::kStateVisible;
  }
  invalidate();
  event(eWidgetEvent(eWidgetEvent::willHide));
  // The focus does not stay on something hidden.
  eWidget* tlw = getTLW();
  eWidget* f;
  {
    tk::Guard g(tk::lock());
    f = tlw ? tlw->focus : nullptr;
  }
  // Only when the focus lies inside the hidden subtree, and not when the whole top-level widget is
  // hidden. collectFocusable skips hidden widgets, so focusNext picks a visible one; if it finds
  // none, the focus is cleared below.
  if (tlw && tlw != this && f && isAncestor(this, f)) {
    tlw->focusNext(0);
    tk::Guard g(tk::lock());
    if (tlw->focus && !tlw->focus->isVisible()) tlw->focus = nullptr;
  }
}

bool eWidget::isVisible() const {
  tk::Guard g(tk::lock());
  // Visible only if this widget and every ancestor up to the root carry the visible bit.
  for (const eWidget* w = this; w; w = w->parent)
    if (!(w->state & tk::kStateVisible)) return false;
  return true;
}

int eWidget::getState() const {
  tk::Guard g(tk::lock());
  return state;
}

void eWidget::setText(const eString& t) {
  {
    tk::Guard g(tk::lock());
    if (text == t) return;
    text = t;
  }
  invalidate();
}

// Returns a reference without taking the lock.
const eString& eWidget::getText() const { return text; }

// setFont and the colour setters: the box's toolkit repaints on every call, the
// same value or not, so the caller pays the box time of a repaint either way; only
// the emulator's screen skips redrawing a value it already shows.
void eWidget::setFont(const gFont& f) {
  {
    tk::Guard g(tk::lock());
    // Only the family and point size are compared.
    if (font.family == f.family && font.pointSize == f.pointSize) {
      eToolkit::chargePaint(this);
      return;
    }
    font = f;
  }
  invalidate();
}

const gFont& eWidget::getFont() const {
  tk::Guard g(tk::lock());
  // Inherited: the first widget up the chain with a non-empty family supplies the font, and a
  // fixed fallback is used if there is none.
  for (const eWidget* w = this; w; w = w->parent)
    if (!w->font.family.empty()) return w->font;
  static const gFont fallback("Regular", 20);
  return fallback;
}

void eWidget::setForegroundColor(const gColor& c, bool inv) {
  {
    tk::Guard g(tk::lock());
    // Only the colour values are compared; the paint is charged only when inv asks for a repaint.
    if (hasForeground && foregroundColor.color == c.color) {
      if (inv) eToolkit::chargePaint(this);
      return;
    }
    foregroundColor = c;
    hasForeground = true;
  }
  if (inv) invalidate();
}

void eWidget::setBackgroundColor(const gColor& c, bool inv) {
  {
    tk::Guard g(tk::lock());
    if (hasBackground && backgroundColor.color == c.color) {
      if (inv) eToolkit::chargePaint(this);
      return;
    }
    backgroundColor = c;
    hasBackground = true;
  }
  if (inv) invalidate();
}

namespace {
// The deco a widget is drawn with, "" for plain widgets.
std::string decoOf(const eWidget* w) {
  // A deco widget reports its own deco name; windows use "eWindow".
  if (auto* d = dynamic_cast<const eDecoWidget*>(w)) return d->getDeco();
  if (dynamic_cast<const eWindow*>(w)) return "eWindow";
  return "";
}
}  // namespace

gColor eWidget::getForegroundColor() const {
  tk::Guard g(tk::lock());
  // For each widget up the chain, its own explicit colour wins over its deco's colour; the scheme
  // colour is used only when no widget supplies one.
  for (const eWidget* w = this; w; w = w->parent) {
    if (w->hasForeground) return w->foregroundColor;
    std::string d = decoOf(w);
    if (!d.empty()) {
      tk::Deco dc = tk::deco(d);
      if (dc.foreground >= 0) return dc.foreground;
    }
  }
  return tk::scheme("global.normal.foreground");
}

gColor eWidget::getBackgroundColor() const {
  tk::Guard g(tk::lock());
  for (const eWidget* w = this; w; w = w->parent) {
    if (w->hasBackground) return w->backgroundColor;
    std::string d = decoOf(w);
    if (!d.empty()) {
      tk::Deco dc = tk::deco(d);
      if (dc.background >= 0) return dc.background;
    }
  }
  return tk::scheme("global.normal.background");
}

void eWidget::setShortcut(const eString& key) {
  tk::Guard g(tk::lock());
  shortcut = key;
}

// The focus is stored on the top-level widget. The old widget gets lostFocus before the new one
// gets gotFocus, both outside the lock.
void eWidget::setFocus(eWidget* w) {
  eWidget* tlw = getTLW();
  if (!tlw) return;
  eWidget* old;
  {
    tk::Guard g(tk::lock());
    old = tlw->focus;
    if (old == w) return;
    tlw->focus = w;
  }
  if (old) {
    old->event(eWidgetEvent(eWidgetEvent::lostFocus));
    old->invalidate();
  }
  if (w) {
    w->event(eWidgetEvent(eWidgetEvent::gotFocus));
    w->invalidate();
  }
}

void eWidget::focusNext(int direction) {
  eWidget* tlw = getTLW();
  if (!tlw) return;
  eWidget* next = nullptr;
  {
    tk::Guard g(tk::lock());
    std::vector<eWidget*> list;
    collectFocusable(tlw, list);
    if (list.empty()) return;
    auto it = std::find(list.begin(), list.end(), tlw->focus);
    int n = int(list.size());
    // A nonzero direction steps backward. When the current focus is not in the list, forward picks
    // the first entry and backward the last.
    if (it == list.end()) {
      next = direction ? list.back() : list.front();
    } else {
      int i = int(it - list.begin());
      // Wraps around: with n = 3, forward from i = 2 gives 0, and backward from i = 0 gives (0 +
      // 2) % 3 = 2.
      next = list[size_t(direction ? (i + n - 1) % n : (i + 1) % n)];
    }
  }
  setFocus(next);
}

bool eWidget::haveFocus() const {
  tk::Guard g(tk::lock());
  const eWidget* tlw = this;
  while (tlw->parent && tlw->parent != theDesktop) tlw = tlw->parent;
  return tlw->focus == this;
}

namespace {
// Counts invalidate calls over all widgets.
std::atomic<unsigned long> screenChangeCount{0};
}

namespace emu {
unsigned long screenChanges() { return screenChangeCount.load(std::memory_order_relaxed); }
}  // namespace emu

namespace {
// Characters of a UTF-8 text: the glyphs a repaint renders.
size_t glyphs(const eString& text) {
  size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}
}  // namespace

// The box repaints at once, on the thread that changed the widget: a worker pays
// for the widget and the glyphs of its text in box time, between its requests. The
// GUI thread's painting (windows, keys, the host's notices) comes at moments the
// wall clock picks; charged, it would make the same scan read differently from one
// run to the next, so it is left free. No pacing here, where a lock may be held: the
// worker's next device request paces.
void eToolkit::chargePaint(const eWidget* w) {
  if (emu::isGuiThread()) return;
  size_t n;
  {
    tk::Guard g(tk::lock());
    n = glyphs(w->text);
  }
  const emu::Knobs& k = emu::box().knobs();
  // The cost is one widget plus one glyph per character: a 5-glyph text advances the clock by
  // paint_widget_us + 5 * paint_glyph_us.
  emu::box().clock().advance(k.paint_widget_us + n * k.paint_glyph_us);
}

// Ignores the rectangle and draws nothing: it charges the paint and bumps the counters; painting
// happens when the screen calls paintTree.
void eWidget::invalidate(eRect, int) {
  eToolkit::chargePaint(this);
  repaints.fetch_add(1, std::memory_order_relaxed);
  screenChangeCount.fetch_add(1, std::memory_order_relaxed);
}

int eWidget::exec() {
  {
    tk::Guard g(tk::lock());
    // A second exec on the same widget returns -1 at once.
    if (inExec) return -1;   // already running modally
    inExec = true;
  }
  // Blocks until quitLevel ends this level; the flag is cleared before execDone is sent.
  int code = tk::runLevel(this);
  {
    tk::Guard g(tk::lock());
    inExec = false;
  }
  event(eWidgetEvent(eWidgetEvent::execDone));
  return code;
}

void eWidget::close(int result) { tk::quitLevel(this, result); }

void eWidget::accept() { close(0); }

// Unlike accept, this closes nothing by itself; it only sends wantClose.
void eWidget::reject() { event(eWidgetEvent(eWidgetEvent::wantClose)); }

eWidget* eWidget::getTLW() {
  tk::Guard g(tk::lock());
  eWidget* w = this;
  while (w->parent && w->parent != theDesktop) w = w->parent;
  return w;
}

int eWidget::event(const eWidgetEvent& e) {
  // A nonzero filter result swallows the event before the handler sees it.
  if (eventFilter(e)) return 1;
  return eventHandler(e);
}

int eWidget::eventHandler(const eWidgetEvent& e) {
  switch (e.type) {
    case eWidgetEvent::keyDown: return keyDown(e.parameter);
    case eWidgetEvent::keyUp: return keyUp(e.parameter);
    case eWidgetEvent::gotFocus: gotFocus(); return 1;
    case eWidgetEvent::lostFocus: lostFocus(); return 1;
    case eWidgetEvent::willShow: willShow(); return 1;
    case eWidgetEvent::willHide: willHide(); return 1;
  }
  return 0;
}

int eWidget::setProperty(const eString& prop, const eString& value) {
  if (prop == "shortcut") {
    setShortcut(value);
    return 0;
  }
  if (prop == "helptext") {
    setHelpText(value);
    return 0;
  }
  if (prop == "hidden") {
    // Only "1", "true" and "yes" hide the widget; any other value shows it.
    if (value == "1" || value == "true" || value == "yes") hide();
    else show();
    return 0;
  }
  // -1 for a property this class does not know.
  return -1;
}

void eWidget::willShow() {}
void eWidget::willHide() {}
void eWidget::setPalette() {}
int eWidget::eventFilter(const eWidgetEvent&) { return 0; }
int eWidget::keyDown(int) { return 0; }
int eWidget::keyUp(int) { return 0; }
void eWidget::gotFocus() {}
void eWidget::lostFocus() {}

// By default the client area is the whole widget.
void eWidget::recalcClientRect() { clientrect = eRect(0, 0, size.width(), size.height()); }

void eWidget::redrawWidget(gPainter*, const eRect&) {}

void eWidget::eraseBackground(gPainter* p, const eRect&) {
  // An explicit background wins, and then the deco, including its border, is not consulted at all.
  bool opaque = hasBackground;
  gColor bg = backgroundColor;
  if (!opaque) {
    std::string d = decoOf(this);
    if (!d.empty()) {
      tk::Deco dc = tk::deco(d);
      // The deco's focus background is used only for a focused widget that takes focus.
      if (haveFocus() && takefocus && dc.focusBackground >= 0) {
        bg = dc.focusBackground;
        opaque = true;
      } else if (dc.background >= 0) {
        bg = dc.background;
        opaque = true;
      }
      // Fills the whole widget with the border colour, then the inset interior: 100x40 with border
      // 2 gives an interior of (2,2,96,36). Without a background, the interior stays in the border
      // colour.
      if (dc.border > 0 && dc.borderColor >= 0) {
        p->setForegroundColor(dc.borderColor);
        p->fill(eRect(0, 0, size.width(), size.height()));
        if (opaque) {
          p->setForegroundColor(bg);
          p->fill(eRect(dc.border, dc.border, size.width() - 2 * dc.border, size.height() - 2 * dc.border));
        }
        return;
      }
    }
  }
  if (opaque) {
    p->setForegroundColor(bg);
    p->fill(eRect(0, 0, size.width(), size.height()));
  }
}

bool eToolkit::takesFocus(const eWidget* w) { return w->takefocus != 0; }

void eToolkit::paintTree(eWidget* w, gPainter& painter, const eRect& area) {
  tk::Guard g(tk::lock());
  gPixmap& target = painter.getTarget();
  eRect all(0, 0, target.getSize().width(), target.getSize().height());
  // The painted area is turned into target pixel coordinates and clipped to the target; a null
  // area means the whole target.
  eRect bounds = area.isNull() ? all : area.translated(painter.getOrigin().x(), painter.getOrigin().y()).intersect(all);
  paintAt(w, target, painter.getOrigin(), bounds, eRect());
}

void eToolkit::paintAt(eWidget* w, gPixmap& target, ePoint origin, const eRect& bounds, const eRect& area) {
  // A hidden widget skips its whole subtree.
  if (!(w->state & tk::kStateVisible)) return;
  eRect mine = eRect(origin, w->size).intersect(bounds);
  if (mine.isEmpty()) return;
  eRect whole = area.isNull() ? eRect(0, 0, w->size.width(), w->size.height()) : area;
  {
    gPainter p(target, origin, mine);
    p.setForegroundColor(w->getForegroundColor());
    p.setBackgroundColor(w->getBackgroundColor());
    p.setFont(w->getFont());
    w->eraseBackground(&p, whole);
    // Set again because eraseBackground changes the painter's foreground colour.
    p.setForegroundColor(w->getForegroundColor());
    p.setBackgroundColor(w->getBackgroundColor());
    w->redrawWidget(&p, whole);
  }
  ePoint corigin = origin + w->clientrect.topLeft();
  // Children are placed in client coordinates and clipped to the client area within this widget's
  // visible part; later children paint over earlier ones.
  eRect cbounds = eRect(corigin, w->clientrect.size()).intersect(mine);
  if (cbounds.isEmpty()) return;
  for (eWidget* c : w->children) paintAt(c, target, corigin + c->position, cbounds, eRect());
}

int eToolkit::deliverKey(eWidget* target, int key) {
  eWidget* tlw = target->getTLW();
  eWidget* f;
  {
    tk::Guard g(tk::lock());
    f = tlw->focus;
  }
  // A focus pointer to a hidden widget is ignored.
  if (f && !f->isVisible()) f = nullptr;
  // The key goes first to the focused widget and its ancestors, up to but not including the
  // top-level widget; then to a matching shortcut; finally to the top-level widget.
  for (eWidget* w = f; w && w != tlw; w = w->getParent())
    if (w->event(eWidgetEvent(eWidgetEvent::keyDown, key))) return 1;
  // A shortcut matches when a widget's shortcut string equals the key's name.
  if (const char* sc = shortcutOf(key)) {
    eWidget* s;
    {
      tk::Guard g(tk::lock());
      s = findShortcut(tlw, sc);
    }
    if (s) {
      s->event(eWidgetEvent(eWidgetEvent::evtShortcut, key));
      return 1;
    }
  }
  return tlw->event(eWidgetEvent(eWidgetEvent::keyDown, key));
}
