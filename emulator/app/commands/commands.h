// The commands of scrutafasci-emu. Each returns the process's exit status.
#pragma once
#include "emulator/app/cli/options.h"
#include "emulator/app/messages.h"

namespace app {

int runCommand(const RunOptions& o);
int bandCommand(const BandOptions& o);
int scanCommand(const ScanOptions& o);
int satellitesCommand();
// Runs o.program with the box as its DVB adapter 0; the program's exit status (128 + signal).
int attachCommand(const AttachOptions& o);

}  // namespace app
