#include "emulator/app/fronts/scan_stopper.h"
#include "emulator/app/fronts/scan_progress.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "emulator/toolkit/emu.h"
#include "emulator/box/box.h"

namespace app {

namespace {

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Releases the box when the look is over, whatever way it ends.
struct Hold {
  Hold() { emu::box().clock().setHeld(true); }
  ~Hold() { emu::box().clock().setHeld(false); }
};

// Whether a message box is up, looked at only when the toolkit's lock is free: a thread
// held at its request may hold it.
bool boxUpIfLockFree() {
  std::unique_lock<std::recursive_mutex> l(emu::treeLock(), std::try_to_lock);
  return l.owns_lock() && emu::currentMessageBox().open;
}

// The status line, read only when the toolkit's lock comes free within boundS.
bool readStatusWithoutWaiting(std::string* status, double boundS) {
  auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(static_cast<long long>(boundS * 1e6));
  std::unique_lock<std::recursive_mutex> l(emu::treeLock(), std::defer_lock);
  while (!l.try_lock()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  eWidget* w = emu::findWidget(kScanStatusWidget);
  *status = w ? std::string(w->getText()) : std::string();
  return true;
}

}  // namespace

bool closeRequestStopsAt(const std::string& status) {
  return status == "Scan in progress......" || endsWith(status, "Ricerca SR....(red to skip)");
}

bool ScanStopper::poke(double boundS) {
  if (d_.pluginDone() || emu::currentMessageBox().open) return false;
  std::string status = d_.textOf(kScanStatusWidget);
  if (status == "Attendere...interruzione in corso" || status == "Scansione terminata...have fun!") {
    // Already ending: nothing to ask, only to wait for.
    d_.waitFor([&] { return emu::currentMessageBox().open || d_.textOf(kScanStatusWidget) != status; }, boundS, 1);
    return false;
  }
  {
    Hold hold;
    // The scan's thread stops at its next request; a scan that makes none (a box is
    // up, the host scans a transponder, the worker has ended) is looked at again later.
    auto& clock = emu::box().clock();
    d_.waitFor([&] { return clock.heldThreads() > 0 || boxUpIfLockFree(); }, boundS, 0);
    if (clock.heldThreads() == 0) return false;
    // The held thread may hold the toolkit's lock (a widget asking the frontend): then the
    // status cannot be read until it moves on, so let it go and look again later.
    if (!readStatusWithoutWaiting(&status, boundS)) return false;
    if (!closeRequestStopsAt(status)) {
      // Looked again once the status has moved on (a known-rate test, a best-frequency
      // test or a hand-over would only keep the request for the next candidate).
    } else {
      // The key is taken by the box's loop while the scan stands still; the marker
      // behind it runs once the loop has handled it, also while the loop waits for
      // the scan's thread to end.
      emu::postKey("exit");
      auto handled = std::make_shared<std::atomic<bool>>(false);
      emu::post([handled] { handled->store(true); });
      d_.waitFor([&] { return handled->load(); }, boundS, 0);
      ++given_;
    }
  }
  // Released: wait until the scan shows what it did (or moved on from where it was).
  d_.waitFor([&] { return emu::currentMessageBox().open || d_.textOf(kScanStatusWidget) != status; }, boundS, 0);
  return closeRequestStopsAt(status);
}

const char* stoppingAnswer(const std::string& caption) {
  if (caption == "Frequenze da saltare") return "red";
  if (caption == "Interruzione scansione / skip frequenza") return "green";
  return "ok";
}

void leaveAsAPerson(Driver& d, const std::function<void()>& afterFirstPress, double boundS) {
  ScanStopper stopper(d);
  bool asked = false;
  auto told = [&] {
    if (asked) return;
    asked = true;
    if (afterFirstPress) afterFirstPress();
  };
  auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(static_cast<long long>(boundS * 1e6));
  while (!d.pluginDone() && std::chrono::steady_clock::now() < end) {
    emu::MessageBoxInfo box = emu::currentMessageBox();
    if (box.open) {
      d.press(stoppingAnswer(box.caption));
      told();
      d.waitFor([&] {
        emu::MessageBoxInfo b = emu::currentMessageBox();
        return !b.open || b.text != box.text || b.caption != box.caption;
      }, 5, 0);
      continue;
    }
    if (emu::runningThreads() > 0) {
      // A scan is searching: stop it first, or its window would only skip a candidate.
      told();
      stopper.poke();
      continue;
    }
    std::string top = d.topTitle();
    d.press("exit");
    told();
    d.waitFor([&] {
      return emu::currentMessageBox().open || emu::runningThreads() > 0 || d.topTitle() != top;
    }, 5, 0);
  }
}

}  // namespace app
