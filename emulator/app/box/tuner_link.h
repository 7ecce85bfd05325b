// --tuner: the real adapter opened before anything runs, and its bridge installed.
#pragma once
#include <string>

#include "emulator/app/cli/options.h"

namespace app {

// Opens the adapter's frontend for reading and writing, or throws SetupError(kExitTuner)
// with one line: missing, busy (EBUSY: another program has it), or another errno.
// Installs the bridge that serves the plug-in's devices from it. Nothing without --tuner.
void attachTuner(const BoxOptions& o);

// With --tuner, after the plug-in has run: the line to print when the adapter went away
// (empty otherwise).
std::string tunerGoneLine();

}  // namespace app
