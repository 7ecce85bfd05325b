// scrutafasci-emu run: the plug-in driven by a key script or from the terminal.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <iterator>
#include <unistd.h>

#include <host/gui/eerror.h>

#include "emulator/app/commands/commands.h"
#include "emulator/app/messages.h"
#include "emulator/app/box/interrupts.h"
#include "emulator/app/fronts/front.h"
#include "emulator/app/fronts/key_script.h"
#include "emulator/app/fronts/scan_stopper.h"
#include "emulator/app/box/session.h"
#include "emulator/app/fronts/window_link.h"
#include "emulator/app/box/tuner_link.h"
#include "emulator/toolkit/emu.h"
#include "emulator/box/box.h"

namespace app {

int runCommand(const RunOptions& o) {
  // A nonzero status from checkDisplay ends the command before the box is set up.
  if (int status = checkDisplay(o.window)) return status;
  std::vector<ScriptStep> steps;
  // In a window the keys come from the window (after a --keys script, if one is given).
  bool interactive = !o.window.on && !o.keysGiven && isatty(0);
  try {
    if (o.keysGiven) {
      steps = parseKeyScript(o.keys);
    } else if (!interactive && !o.window.on) {
      std::string script((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
      steps = parseKeyScript(script);
    }
  } catch (const KeyScriptError& e) {
    return fail(kExitUsage, "%s", e.what());
  }
  // A nameless shot writes to --screenshot's file, so the missing file is reported before the box
  // starts.
  for (const auto& s : steps)
    if (s.kind == ScriptStep::Shot && s.name.empty() && o.screenshot.empty()) {
      return fail(kExitUsage, "the key script has a bare 'shot' but no --screenshot FILE was given");
    }

  try {
    Session session(o.box);
    session.logTo(session.setup().root + "/scrutafasci-emu.log");
    for (const auto& n : emu::box().scenario().notes) eDebug("scenario: %s", n.c_str());
    ScriptState st;
    FrontChoice choice;
    choice.terminal = interactive;
    choice.script = steps;
    choice.run = &o;
    choice.scriptState = &st;
    TerminalFrontOptions& terminal = choice.terminalOptions;
    // The s key's screenshots, from the terminal or the window: next to --screenshot's
    // file, else in the box root.
    std::string shotFolder = o.screenshot.empty() ? session.setup().root
                                                  : std::filesystem::path(o.screenshot).parent_path().string();
    // A bare --screenshot name has an empty parent path, so the current folder is used.
    if (shotFolder.empty()) shotFolder = ".";
    terminal.shotFolder = shotFolder;
    if (interactive) catchInterrupts("");
    std::unique_ptr<win::WindowFront> front;
    if (o.window.on) {
      front = openWindow(o.window, shotFolder);
      // If the window cannot be opened, the command ends with kExitUsage.
      if (!front) return kExitUsage;
    }
    choice.window = front.get();
    std::unique_ptr<Front> keys = chooseFront(std::move(choice));
    session.run(
        [&](Driver& d) {
          // Keys wait up to 30 s of the driver's time for the plug-in's first window; on a timeout
          // the script is still driven.
          if (!d.waitFor([] { return emu::topWindow() != nullptr; }, 30))
            say("the plug-in showed no window within 30 s");
          keys->drive(d);
          // The exit screenshot is taken only if the script has not taken one. If the plug-in has
          // already returned, it is reported and the status becomes a failure.
          if (!o.screenshot.empty() && !st.shotTaken) {
            if (d.pluginDone()) {
              say("the plug-in had already returned: no screenshot %s "
                                   "(put a bare 'shot' into the key script)", o.screenshot.c_str());
              st.status = kExitFailure;
            } else {
              shootScreen(d, o.screenshot, st);
            }
          }
          leaveAsAPerson(d, [&] {
            if (front && front->closeRequested()) front->windDown();
          });
        },
        15, nullptr);
    if (front) {
      // The close request is read before stop, and the receiver is told only when the window was
      // closed.
      bool closed = front->closeRequested();
      front->stop();
      if (closed) tellReceiver();
    }
    // A lost tuner's line and exit status take precedence over the script's status.
    if (std::string gone = tunerGoneLine(); !gone.empty()) return fail(kExitTuner, "%s", gone.c_str());
    return st.status;
  } catch (const SetupError& e) {
    say("%s", e.what());
    return e.status;
  }
}

}  // namespace app
