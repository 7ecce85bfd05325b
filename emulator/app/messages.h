// What scrutafasci-emu says on standard error, and the exit status it leaves with.
// Every message carries the program's name once, written by emu::say.
#pragma once

namespace app {

// Exit statuses: 0 done; 2 a bad command line; 3 a bad scenario or box root;
// 4 a plug-in that does not load; 5 a scan or script that did not end in time;
// 6 the plug-in refused the settings or stopped otherwise; 7 the --tuner adapter is
// missing, busy, cannot be opened or went away during the scan; 130 interrupted by
// Ctrl-C (kExitInterrupted); 1 anything else. 2 also for an output path that
// cannot be written.
enum ExitStatus { kExitOk = 0, kExitFailure = 1, kExitUsage = 2, kExitScenario = 3, kExitPlugin = 4,
                  kExitTimeout = 5, kExitRefused = 6, kExitTuner = 7 };

// The printf-formatted message after the program's name, then a new line (emu::say).
void say(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same, and gives the status to return: `return fail(kExitUsage, "...", ...);`.
int fail(ExitStatus status, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace app
