/*
 * Opens a real DVB adapter for --tuner and installs the bridge through which the plug-in's device
 * calls reach it. tunerGoneLine later tells whether that adapter disappeared during the run.
 */
#include "emulator/app/box/tuner_link.h"

#include <cerrno>
#include <cstring>

#include "emulator/app/box/box_setup.h"
#include "emulator/app/commands/commands.h"
#include "emulator/bridge/bridge.h"
#include "emulator/bridge/v5_device.h"

namespace app {

void attachTuner(const BoxOptions& o) {
  if (o.tuner.empty()) return;
  // A negative number means the text names no adapter. That is a usage error, not a tuner error.
  int adapter = emu::bridge::adapterNumber(o.tuner);
  if (adapter < 0) throw SetupError(kExitUsage, "--tuner " + o.tuner + " names no adapter");
  std::string path = emu::bridge::frontendPath(adapter);
  int err = 0;
  auto device = emu::bridge::openLinuxFrontend(path, &err);
  if (!device) {
    // The errno picks the message: EBUSY, a missing device (ENOENT or ENODEV), or a permission
    // failure (EACCES or EPERM). Anything else gets strerror plus the symbolic name, or "?" when
    // there is none.
    std::string why = err == EBUSY                    ? "busy: another program has it open (EBUSY)"
                      : err == ENOENT || err == ENODEV ? std::string("no such adapter (") + strerrorname_np(err) + ")"
                      : err == EACCES || err == EPERM  ? std::string("not allowed: is this user in the video group? (") +
                                                             strerrorname_np(err) + ")"
                                                       : std::string(std::strerror(err)) + " (" +
                                                             (strerrorname_np(err) ? strerrorname_np(err) : "?") + ")";
    throw SetupError(kExitTuner, "adapter " + std::to_string(adapter) + " (" + path + "): " + why);
  }
  emu::bridge::install(std::make_unique<emu::bridge::Bridge>(std::move(device), adapter, emu::bridge::boxHooks()));
}

std::string tunerGoneLine() {
  emu::bridge::Bridge* b = emu::bridge::active();
  // Returns empty when no bridge is installed or the adapter is still present, so callers print
  // the line only when it is non-empty.
  if (!b || !b->gone()) return {};
  return "adapter " + std::to_string(b->adapter()) +
         " went away during the scan (ENODEV); the scan ended as with a failing device, its files are whole";
}

}  // namespace app
