// Who presses the remote's keys while a command runs, behind one interface: the key
// script, the terminal, the autopilot, each with the window linked when one is open
// (its keys come in by themselves; its close ends the front's part). All are chosen in
// one place, chooseFront().
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "emulator/app/cli/options.h"
#include "emulator/app/fronts/autopilot.h"
#include "emulator/app/fronts/driver.h"
#include "emulator/app/fronts/key_script.h"
#include "emulator/app/fronts/terminal_front.h"

namespace win {
class WindowFront;
}

namespace app {

class Front {
public:
  virtual ~Front() = default;
  // Runs on the driver's thread while the plug-in runs, until this front's part is done;
  // the command then leaves the plug-in as a person would.
  virtual void drive(Driver& d) = 0;
};

// What a key script met that the command's exit status and its last screenshot need.
struct ScriptState {
  int status = 0;           // kExitOk, or why the script stopped
  bool shotTaken = false;   // a bare 'shot' wrote the --screenshot file
};

struct FrontChoice {
  // run: keys from the terminal, else from the script (which may be empty).
  bool terminal = false;
  TerminalFrontOptions terminalOptions;
  std::vector<ScriptStep> script;
  const RunOptions* run = nullptr;
  ScriptState* scriptState = nullptr;
  // scan: the autopilot types the settings and follows the scan.
  const ScanOptions* scan = nullptr;
  AutopilotHooks hooks;
  AutopilotOutcome* outcome = nullptr;
  // Either: the open window, or none.
  win::WindowFront* window = nullptr;
};

// The one place a command's front is chosen.
std::unique_ptr<Front> chooseFront(FrontChoice choice);

// Writes the screen to file; says why not and marks the script failed when it cannot.
void shootScreen(Driver& d, const std::string& file, ScriptState& st);

}  // namespace app
