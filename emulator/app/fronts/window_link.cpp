/*
 * Connects the run and scan commands to the optional window. checkDisplay refuses early when a
 * window is asked for and no display can be used. openWindow configures and starts the window from
 * the options and the loaded scenario. tellReceiver reports how the receiver was left.
 */
#include "emulator/app/fronts/window_link.h"
#include "emulator/app/messages.h"

#include <cstdio>

#include "emulator/app/commands/commands.h"
#include "emulator/receiver/receiver.h"
#include "emulator/box/box.h"

namespace app {

int checkDisplay(const WindowOptions& o) {
  if (!o.on) return 0;
  std::string why = win::noDisplayReason();
  if (why.empty()) return 0;
  return fail(kExitUsage, "%s", why.c_str());
}

std::unique_ptr<win::WindowFront> openWindow(const WindowOptions& o, const std::string& shotDir) {
  win::WindowConfig c;
  c.title = "scrutafasci-emu \xe2\x80\x94 " + emu::box().scenario().name;
  c.scale = o.scale;
  c.speed = o.speed;
  c.shotDir = shotDir;
  auto front = std::make_unique<win::WindowFront>(c);
  std::string err;
  // On a failed start the error is printed and null is returned.
  if (!front->start(&err)) {
    say("%s", err.c_str());
    return nullptr;
  }
  return front;
}

void tellReceiver() {
  const emu::TunerView v = emu::box().tuner().peek();
  bool viewing = emu::receiver().mode() == 2 && !emu::receiver().scanRunning();
  say("the plug-in returned; receiver %s, tuned to %.0f MHz",
               viewing ? "in viewing mode" : "still scanning", v.rf_khz / 1000);
}

}  // namespace app
