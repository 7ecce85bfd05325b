/*
 * Implements the bounded waits, key presses and screen reads a front uses from its own thread
 * while the toolkit loop runs elsewhere. Every wait goes through waitFor, which polls until its
 * deadline or until the shared done flag is set; sleepMs also cuts short on that flag. A key press
 * posts the key to the loop's queue followed by a marker call, and the key counts as handled once
 * the marker has run. Widget reads take the toolkit's recursive tree lock, either directly or
 * through withWidget, so each lookup and read happens under that lock.
 */
#include "emulator/app/fronts/driver.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include <host/gui/enumber.h>
#include <host/gui/listbox.h>

#include "emulator/app/fronts/key_script.h"
#include "emulator/toolkit/emu.h"
#include "emulator/graphics/screen.h"

namespace app {

using Clock = std::chrono::steady_clock;

bool Driver::waitFor(const std::function<bool()>& cond, double boundS, int pollMs) {
  // boundS converts to microseconds, so 0.5 becomes 500000 µs; anything below a microsecond is
  // dropped.
  auto end = Clock::now() + std::chrono::microseconds(static_cast<long long>(boundS * 1e6));
  for (;;) {
    if (cond()) return true;
    // Once the plug-in is done, cond gets one last look, so a condition that came true as the
    // plug-in returned still counts.
    if (done_.load()) return cond();
    if (Clock::now() >= end) return false;
    // A pollMs of 0 or less polls every 200 µs.
    if (pollMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    else std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

bool Driver::press(int key, double boundS) {
  // A key that postKey refuses fails at once, without waiting.
  if (done_.load() || !emu::postKey(key)) return false;
  // Calls and keys share one queue: once this marker has run, the key was handled.
  auto handled = std::make_shared<std::atomic<bool>>(false);
  emu::post([handled] { handled->store(true); });
  return waitFor([handled] { return handled->load(); }, boundS);
}

bool Driver::press(const std::string& name, double boundS) {
  int k = keyCode(name);
  // An unknown name (keyCode gives -1) returns false without posting anything.
  return k >= 0 && press(k, boundS);
}

void Driver::sleepMs(int ms) {
  // Sleeps in 2 ms slices, so it ends within about 2 ms of the plug-in returning.
  auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (!done_.load() && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

bool Driver::textOnScreen(const std::string& part) const { return emu::textVisibleContaining(part); }

std::string Driver::topTitle() const { return emu::topWindowTitle(); }

void Driver::withWidget(const std::string& name, const std::function<void(eWidget*)>& fn) const {
  // The lock is recursive, so fn may call other readers that take it again. fn receives null when
  // no widget has that name.
  std::lock_guard<std::recursive_mutex> l(emu::treeLock());
  fn(emu::findWidget(name));
}

std::string Driver::focusName() const {
  std::lock_guard<std::recursive_mutex> l(emu::treeLock());
  eWidget* w = emu::topWindow();
  // Returns an empty string when there is no top window or nothing in it has focus.
  eWidget* f = w ? w->getFocus() : nullptr;
  return f ? std::string(f->getName()) : std::string();
}

bool Driver::visible(const std::string& widget) const {
  bool v = false;
  withWidget(widget, [&v](eWidget* w) { v = w && w->isVisible(); });
  return v;
}

std::string Driver::textOf(const std::string& widget) const {
  std::string t;
  withWidget(widget, [&t](eWidget* w) {
    if (w) t = w->getText();
  });
  return t;
}

int Driver::numberOf(const std::string& widget) const {
  int n = -1;
  withWidget(widget, [&n](eWidget* w) {
    // A missing widget or anything that is not an eNumber leaves the result at -1.
    if (auto* num = dynamic_cast<eNumber*>(w)) n = num->getNumber();
  });
  return n;
}

int Driver::listKeyOf(const std::string& widget) const {
  int k = -1;
  withWidget(widget, [&k](eWidget* w) {
    // Through the host's own classes: the list template is instantiated in the plug-in.
    auto* lb = dynamic_cast<eListBoxBase*>(w);
    if (!lb) return;
    // Only text entries yield a key here; the key is held as a pointer-sized value and narrowed to
    // int.
    if (auto* e = dynamic_cast<eListBoxEntryText*>(lb->getCurrentEntry()))
      k = static_cast<int>(reinterpret_cast<intptr_t>(e->getKey()));
  });
  return k;
}

bool Driver::screenshot(const std::string& path, std::string* error) const {
  return emu::writeScreenshot(path, error);
}

bool Driver::widgetShot(const std::string& widget, const std::string& path, std::string* error) const {
  eRect area;
  bool found = false;
  // The area is copied out under the lock, and the file is written after withWidget returns, so
  // the write does not hold the tree lock.
  withWidget(widget, [&](eWidget* w) {
    if (!w || !w->isVisible()) return;
    found = true;
    area = eRect(w->getAbsolutePosition(), w->getSize());
  });
  if (!found) {
    // A hidden widget gets the same message as a missing one.
    if (error) *error = "no widget " + widget + " on screen";
    return false;
  }
  return emu::writeScreenAreaShot(area, path, error);
}

}  // namespace app
