// scrutafasci-emu attach [--scenario F] [--satellite P] [--root D] [--fault RULE]... -- PROGRAM [ARGS]
// Runs an unmodified, dynamically linked program with the scenario's box as DVB adapter 0
// (the v5 face, preloaded). Returns the program's exit status (128 + signal when killed).
#pragma once
#include <string>
#include <vector>

namespace app {

// args: what follows "attach".
int attachCommand(const std::vector<std::string>& args);
// The help lines of the command.
std::string attachUsage();

}  // namespace app
