#include "emulator/app/scan_stopper.h"

#include <memory>

#include "emulator/toolkit/emu.h"
#include "emulator/tuner/box.h"

namespace app {

namespace {

const char* kStatus = "lStatus";

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Releases the box when the look is over, whatever way it ends.
struct Hold {
  Hold() { emu::box().clock().setHeld(true); }
  ~Hold() { emu::box().clock().setHeld(false); }
};

}  // namespace

bool closeRequestStopsAt(const std::string& status) {
  return status == "Scan in progress......" || endsWith(status, "Ricerca SR....(red to skip)");
}

bool ScanStopper::poke(double boundS) {
  if (d_.pluginDone() || emu::currentMessageBox().open) return false;
  std::string status = d_.textOf(kStatus);
  if (status == "Attendere...interruzione in corso" || status == "Scansione terminata...have fun!") {
    // Already ending: nothing to ask, only to wait for.
    d_.waitFor([&] { return emu::currentMessageBox().open || d_.textOf(kStatus) != status; }, boundS, 1);
    return false;
  }
  {
    Hold hold;
    // The scan's thread stops at its next request; a scan that makes none (a box is
    // up, the host scans a transponder, the worker has ended) is looked at again later.
    auto& clock = emu::box().clock();
    if (!d_.waitFor([&] { return clock.heldThreads() > 0 || emu::currentMessageBox().open; }, boundS, 0) ||
        emu::currentMessageBox().open)
      return false;
    status = d_.textOf(kStatus);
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
  d_.waitFor([&] { return emu::currentMessageBox().open || d_.textOf(kStatus) != status; }, boundS, 0);
  return closeRequestStopsAt(status);
}

}  // namespace app
