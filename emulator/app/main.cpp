// scrutafasci-emu: the emulated receiver that loads and drives the plug-in.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "emulator/app/cli/options.h"
#include "emulator/app/commands/commands.h"
#include "emulator/app/messages.h"

namespace {

// The commands, one row each; their command lines are parsed by cli/options.cpp.
struct CommandRow {
  app::Command command;
  int (*run)(const app::Options& o);
};

// main looks up the parsed command here; a command without a row falls through to kExitFailure.
const CommandRow kCommands[] = {
    {app::Command::Run, [](const app::Options& o) { return app::runCommand(o.run); }},
    {app::Command::Band, [](const app::Options& o) { return app::bandCommand(o.band); }},
    {app::Command::Scan, [](const app::Options& o) { return app::scanCommand(o.scan); }},
    {app::Command::Satellites, [](const app::Options&) { return app::satellitesCommand(); }},
    {app::Command::Attach, [](const app::Options& o) { return app::attachCommand(o.attach); }},
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  app::Options o;
  // A UsageError from parsing ends the program with the usage status and its message.
  try {
    o = app::parseOptions(args);
  } catch (const app::UsageError& e) {
    return app::fail(app::kExitUsage, "%s", e.what());
  }
  if (o.command == app::Command::Help) {
    std::fputs(app::usageText().c_str(), stdout);
    return app::kExitOk;
  }
  // Any std::exception a command throws becomes one message and kExitFailure instead of ending the
  // program uncaught.
  try {
    for (const CommandRow& c : kCommands)
      if (c.command == o.command) return c.run(o);
  } catch (const std::exception& e) {
    return app::fail(app::kExitFailure, "%s", e.what());
  }
  return app::kExitFailure;
}
