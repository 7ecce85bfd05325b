/*
 * Renders the top window as plain text lines, read from the widget tree under the toolkit's lock.
 * readScreen reads a message box as its caption, text lines and button row. Any other window it
 * walks with collect, which turns visible controls into Items at absolute positions and splits
 * multi-row lists into separate blocks. intoRows groups the single items into rows by vertical
 * overlap, list entries are merged in by their top edge, and each row becomes one line, with
 * caption columns padded so they line up. The view also records the focused row, a focus
 * description and the scan percent, and screenLines formats it for output.
 */
#include "emulator/app/fronts/screen_view.h"
#include "emulator/app/fronts/scan_progress.h"
#include "emulator/app/results/scan_settings.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include <host/gui/ebutton.h>
#include <host/gui/elabel.h>
#include <host/gui/emessage.h>
#include <host/gui/enumber.h>
#include <host/gui/listbox.h>

#include "emulator/app/outputs/summary.h"
#include "emulator/toolkit/emu.h"

namespace app {

namespace {

// One control or caption as placed on screen. y and h are absolute and decide which row the item
// joins.
struct Item {
  int x = 0, y = 0, h = 0;
  std::string text;
  bool focused = false;
  bool label = false;       // a caption, not a control
  std::string value;        // what the focus line says, when not the text itself
};

// Newlines and tabs become blanks so that one widget's text cannot break a screen line; the result
// then passes through terminalText.
std::string oneLine(std::string s) {
  for (char& c : s)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  return terminalText(s);
}

std::string numberText(const eWidget* w, bool focused) {
  auto* n = dynamic_cast<const eNumber*>(w);
  std::vector<std::string> fields = emu::numberFieldTexts(w);
  // Single-character fields are joined without separators and wider fields with dots, so fields
  // 10, 20, 30 give 10.20.30. With the widget focused and field 1 active, fields 1, 2, 3 give
  // 1[2]3.
  bool digits = !fields.empty() && fields[0].size() == 1;
  std::string s;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i && !digits) s += ".";
    // The cursor: the field the next digit goes into.
    if (focused && n && static_cast<int>(i) == n->getActive()) s += "[" + fields[i] + "]";
    else s += fields[i];
  }
  return s;
}

// The frontend monitor's status lights: captions whose own background lights up
// (against the one they sit on) while the frontend reports the bit.
bool isStatusLight(const eWidget* w) {
  static const char* const kLights[] = {"lSignal", "lSync", "lCarrier", "lLock", "lViterbi", "lReinizializza"};
  const std::string name = w->getName();
  for (const char* l : kLights)
    if (name == l) return true;
  return false;
}

// A light counts as lit when its background color differs from its parent's; a light without a
// parent never counts.
bool lit(const eWidget* light) {
  const eWidget* under = light->getParent();
  return under && light->getBackgroundColor().color != under->getBackgroundColor().color;
}

// Collects the visible controls and captions below w (absolute positions).
void collect(eWidget* w, eWidget* focus, std::vector<Item>& items, std::vector<std::vector<Item>>& lists) {
  for (eWidget* c : w->getChildren()) {
    // Children failing the state test are skipped along with their whole subtree, since collect
    // does not descend into them.
    if (!(c->getState() & 1)) continue;
    ePoint p = c->getAbsolutePosition();
    Item it;
    it.x = p.x();
    it.y = p.y();
    it.h = c->getSize().height();
    it.focused = c == focus;
    if (auto* lb = dynamic_cast<eListBoxBase*>(c)) {
      int current = -1;
      std::vector<std::string> rows = emu::listEntriesInView(lb, &current);
      int entryH = eListBoxEntryText::getEntryHeight();
      // A list becomes a list window when more than one entry is in view, or when its client area
      // is at least two entry heights tall. Otherwise it is shown inline as one value, bracketed
      // as < entry > when focused.
      if (rows.size() > 1 || (entryH > 0 && lb->getClientSize().height() >= 2 * entryH)) {
        // A list window: one row per entry in view, the current one marked.
        std::vector<Item> block;
        for (size_t i = 0; i < rows.size(); ++i) {
          Item e = it;
          // Entries get y values one apart from the list's top, so they keep their order and sort
          // by the list's position.
          e.y = it.y + static_cast<int>(i);
          bool cur = static_cast<int>(i) == current;
          // The focused row is marked by the frame; a current entry out of focus by "*".
          e.text = std::string(cur && !it.focused ? "* " : "  ") + oneLine(rows[i]);
          e.value = oneLine(rows[i]);
          e.focused = cur && it.focused;
          block.push_back(e);
        }
        if (rows.empty()) {
          Item e = it;
          e.text = "  (no entries)";
          e.focused = false;
          block.push_back(e);
        }
        lists.push_back(block);
        // Each list goes to its own block, never to items, so intoRows cannot merge its entries
        // with controls beside it.
        continue;
      }
      std::string entry = rows.empty() ? "" : oneLine(rows[0]);
      it.text = it.focused ? "< " + entry + " >" : entry;
    } else if (dynamic_cast<eNumber*>(c)) {
      it.text = numberText(c, it.focused);
    } else if (dynamic_cast<eButton*>(c)) {
      it.text = it.focused ? "<" + std::string(c->getText()) + ">" : "[" + std::string(c->getText()) + "]";
    } else if (dynamic_cast<eLabel*>(c)) {
      // Empty captions are dropped.
      if (c->getText().empty()) continue;
      if (isStatusLight(c) && !lit(c)) continue;   // an unlit light is not shown at all
      it.text = oneLine(c->getText());
      it.label = true;
    } else {
      // Any other widget is treated as a container, and its children are collected in its place.
      collect(c, focus, items, lists);
      continue;
    }
    items.push_back(it);
  }
}

// Groups items into screen rows: an item joins a row when its middle lies within the row's height.
std::vector<std::vector<Item>> intoRows(std::vector<Item> items) {
  // The stable sort keeps tree order among items at the same y.
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.y < b.y; });
  std::vector<std::vector<Item>> rows;
  for (const Item& it : items) {
    int mid = it.y + it.h / 2;
    if (!rows.empty()) {
      const Item& head = rows.back().front();
      // Each item is compared with the row's first item only. A head at y 100 with h 20 takes
      // items whose middle falls in 100 to 119, and a zero height counts as 1.
      if (mid >= head.y && mid < head.y + std::max(1, head.h)) {
        rows.back().push_back(it);
        continue;
      }
    }
    rows.push_back({it});
  }
  // Within a row, items run left to right.
  for (auto& r : rows)
    std::stable_sort(r.begin(), r.end(), [](const Item& a, const Item& b) { return a.x < b.x; });
  return rows;
}

// The text is split at newlines: an empty line in the middle stays an empty row, but a trailing
// newline adds none.
void readMessageBox(const emu::MessageBoxInfo& box, eWidget* top, ScreenView& v) {
  v.messageBox = true;
  v.title = box.caption;
  std::string text = box.text, line;
  for (char c : text) {
    if (c == '\n') {
      v.rows.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) v.rows.push_back(line);
  eWidget* f = top ? top->getFocus() : nullptr;
  std::string buttons;
  std::string focused;
  if (top)
    for (eWidget* c : top->getChildren()) {
      if (!dynamic_cast<eButton*>(c) || !(c->getState() & 1)) continue;
      std::string t = c->getText();
      if (!buttons.empty()) buttons += "  ";
      buttons += c == f ? "<" + t + ">" : "[" + t + "]";
      if (c == f) focused = t;
    }
  // The buttons line is pushed right after this, so the current row count is its index.
  if (!focused.empty()) {
    v.focus = "button " + focused;
    v.focusRow = static_cast<int>(v.rows.size());
  }
  if (!buttons.empty()) v.rows.push_back(buttons);
}

}  // namespace

ScreenView readScreen() {
  std::lock_guard<std::recursive_mutex> l(emu::treeLock());
  ScreenView v;
  eWidget* top = emu::topWindow();
  if (!top) return v;
  // A message box is read from emu's description of it plus the buttons on the top widget, not by
  // walking its tree.
  if (auto* mb = dynamic_cast<eMessageBox*>(top)) {
    (void)mb;
    readMessageBox(emu::currentMessageBox(), top, v);
    return v;
  }
  v.title = oneLine(top->getText());
  eWidget* focus = top->getFocus();
  std::vector<Item> items;
  std::vector<std::vector<Item>> lists;
  collect(top, focus, items, lists);
  // A list window's entries stand where the list is: ordered by its top edge.
  std::vector<std::vector<Item>> rows = intoRows(items);
  // Each list entry is a row of its own. All rows then sort by their first item's y, and the
  // stable sort keeps list entries after plain rows at the same y.
  for (auto& block : lists)
    for (const Item& e : block) rows.push_back({e});
  std::stable_sort(rows.begin(), rows.end(),
                   [](const std::vector<Item>& a, const std::vector<Item>& b) { return a.front().y < b.front().y; });
  // Captions padded to one column, so the values line up as on screen.
  size_t captionWidth = 0;
  // The width is taken only over rows whose first item is a caption followed by a control, the
  // same test used below.
  for (const auto& r : rows)
    if (r.size() > 1 && r.front().label && !r[1].label)
      captionWidth = std::max(captionWidth, textWidth(r.front().text));
  for (const auto& r : rows) {
    std::string line;
    if (r.size() > 1 && r.front().label && !r[1].label) {
      // Pads the caption to the column: with captionWidth 12, a caption 9 wide gets 3 blanks.
      line = r.front().text + std::string(captionWidth - std::min(captionWidth, textWidth(r.front().text)), ' ');
    }
    bool hasFocus = false;
    std::string label, value;
    bool first = true;
    for (const Item& it : r) {
      // The padded caption is already in line, so the first item only becomes the label and is not
      // appended again.
      if (first && !line.empty()) {
        first = false;
        label = it.text;
        continue;
      }
      first = false;
      if (!line.empty()) line += "  ";
      line += it.text;
      if (it.focused) {
        hasFocus = true;
        value = it.value.empty() ? it.text : it.value;
      } else if (it.label && !hasFocus) {
        label += (label.empty() ? "" : " ") + it.text;
      }
    }
    if (hasFocus) {
      v.focus = label.empty() ? value : label + ": " + value;
      v.focusRow = static_cast<int>(v.rows.size());
    }
    v.rows.push_back(line);
  }
  // The percent stays -1 unless this window holds the scan labels.
  v.progressPercent = readScanProgress(top).percent;
  return v;
}

std::vector<std::string> screenLines(const ScreenView& v) {
  std::vector<std::string> out;
  // An empty view, such as one with no top window, prints a single placeholder line.
  if (v.title.empty() && v.rows.empty()) return {"(no window on screen)"};
  out.push_back((v.messageBox ? "message box: " : "window: ") + v.title);
  for (size_t i = 0; i < v.rows.size(); ++i)
    out.push_back((static_cast<int>(i) == v.focusRow ? "> " : "  ") + v.rows[i]);
  if (v.progressPercent >= 0) out.push_back("progress: " + std::to_string(v.progressPercent) + " %");
  if (!v.focus.empty()) out.push_back("focus: " + v.focus);
  return out;
}

}  // namespace app
