/*
 * Turns parsed box options into a running emulated box. readScenario picks one source and loads
 * it: a dtv-scan-tables satellite list, a one-satellite dish for --tuner, a dish file or a
 * scenario file. setUpBox then settles the root folder, opens any real adapter, sets the clock's
 * pacing, loads the scenario into the receiver and installs the fault rules. Every failure leaves
 * as SetupError carrying the exit status to return. satelliteOf reads the scenario already in the
 * box, so it only finds satellites after setUpBox has loaded one.
 */
#include "emulator/app/box/box_setup.h"

#include <cstdlib>
#include <filesystem>

#include "emulator/app/box/box_root.h"
#include "emulator/app/commands/commands.h"
#include "emulator/scenario/dtv_scan_tables.h"
#include "emulator/app/box/tuner_link.h"
#include "emulator/scenario/error.h"
#include "emulator/scenario/loader.h"
#include "emulator/receiver/receiver.h"
#include "emulator/box/box.h"

namespace app {

// An empty SCRUTA_SCENARIO counts as unset. Without a build-time source folder the path is
// relative to the working directory.
std::string defaultScenarioPath() {
  if (const char* s = std::getenv("SCRUTA_SCENARIO"); s && *s) return s;
#ifdef SCRUTA_SOURCE_DIR
  return std::string(SCRUTA_SOURCE_DIR) + "/scenarios/builtin.toml";
#else
  return "scenarios/builtin.toml";
#endif
}

// The path handed back through `path` is what the messages and the setup name. For a satellite
// list it starts as the folder plus the list name and is then replaced by the resolved file. For
// the one-satellite case it is placeholder text, not a file.
emu::Scenario readScenario(const BoxOptions& o, std::string* path) {
  bool fromList = !o.satelliteList.empty();
  // With --tuner the box is the dish file, else the scenario named, else one satellite.
  bool single = !fromList && !o.tuner.empty() && o.dish.empty() && o.scenario.empty();
  // Priority is satellite list, then --dish, then --scenario, else the default. For example,
  // --tuner 0 with nothing else sets single, and p then becomes "(one satellite)".
  std::string p = fromList             ? emu::dtvScanTablesFolder() + "/" + o.satelliteList
                  : !o.dish.empty()    ? o.dish
                  : o.scenario.empty() ? defaultScenarioPath()
                                       : o.scenario;
  if (single) p = "(one satellite)";
  if (path) *path = p;
  emu::Scenario scenario;
  std::error_code folder;
  // Checked before loading so that a folder gets its own message. The error_code overload keeps
  // is_directory from throwing on a path it cannot inspect.
  if (!fromList && !single && std::filesystem::is_directory(p, folder))
    throw SetupError(kExitScenario, std::string(!o.dish.empty() ? "bad dish file: " : "bad scenario: ") + p +
                                        ": it is a folder; name a .toml file");
  try {
    if (fromList) {
      p = emu::dtvScanTablesPath(o.satelliteList, emu::dtvScanTablesFolder());   // a missing name, said plainly
      if (path) *path = p;
      scenario = emu::satelliteListScenario(o.satelliteList, o.lnb);
    } else if (single) {
      // Without a chosen position the dish points at 192 (19.2E, as the --satellite help reads) on
      // the DiSEqC port taken from --port.
      scenario = emu::singleSatelliteDish(o.position.value_or(192), o.port);
    } else if (!o.dish.empty()) {
      scenario = emu::loadDish(p);
    } else {
      scenario = emu::loadScenario(p);
    }
  } catch (const emu::ScenarioError& e) {
    // ScenarioError text is used as it stands, prefixed only by the kind of input. Any other
    // exception gets the path prepended instead.
    throw SetupError(kExitScenario, std::string(fromList ? "bad satellite list: " : !o.dish.empty() ? "bad dish file: " : "bad scenario: ") + e.what());
  } catch (const std::exception& e) {
    throw SetupError(kExitScenario, "bad scenario " + p + ": " + e.what());
  }
  // A scenario that loads but lists no satellite is refused here, so later lookups such as
  // satelliteOf have at least one to search.
  if (scenario.satellites.empty()) throw SetupError(kExitScenario, "bad scenario " + p + ": it has no satellite");
  // Only presence is tested, so --seed 0 still overrides the file's seed.
  if (o.seed) scenario.seed = *o.seed;
  return scenario;
}

// Order matters. The root is settled before the adapter is opened, the clock mode is set before
// the receiver loads, and fault rules go in only after the load has cleared the plan.
BoxSetup setUpBox(const BoxOptions& o, emu::Scenario scenario, const std::string& scenarioPath, bool withSkin) {
  BoxSetup s;
  s.scenarioPath = scenarioPath;
  emu::Box& box = emu::box();
  try {
    if (!o.root.empty()) {
      // A named root is made absolute and normalised before the check, so "box/../x" and "x" name
      // the same root. Without --root the box keeps the root it already has.
      std::string root = std::filesystem::absolute(o.root).lexically_normal().string();
      checkNamedRoot(o.root, root);
      box.setRoot(root);
    }
    // prepareRoot returns the absolute root it prepared. That string is stored back in the box so
    // every later path is built from exactly it.
    s.root = prepareRoot(box.root(), withSkin ? defaultSkinSource() : std::string());
    box.setRoot(s.root);
  } catch (const RootError& e) {
    throw SetupError(kExitScenario, e.what());
  }
  // The real adapter first: busy or missing is said before anything else runs.
  attachTuner(o);
  // A real tuner takes real time: the plug-in's waits must be wall time too.
  box.clock().setRealtime(o.realtime || !o.tuner.empty());
  // Scenario faults come first and command-line faults are appended after them, and all are added
  // in that order once the plan is cleared.
  std::vector<std::string> faults = scenario.faults;
  faults.insert(faults.end(), o.faults.begin(), o.faults.end());
  emu::receiver().load(std::move(scenario));   // into the box, with the receiver's lists
  // After the load: the receiver's own tuning at start is not the plug-in's to see fail.
  box.faults().clear();
  // The first rule the box's plan rejects ends setup with the usage status and the reason the plan
  // gave.
  for (const auto& rule : faults) {
    std::string why;
    if (!box.faults().add(rule, &why)) throw SetupError(kExitUsage, why);
  }
  return s;
}

BoxSetup setUpBox(const BoxOptions& o, bool withSkin) {
  std::string path;
  emu::Scenario sc = readScenario(o, &path);
  return setUpBox(o, std::move(sc), path, withSkin);
}

// Linear search by exact orbital position. On a miss the message lists every satellite, e.g.
// positions 192 and 130 give "192 (name), 130 (name)".
const emu::Satellite& satelliteOf(int orbitalPosition) {
  const emu::Scenario& sc = emu::box().scenario();
  for (const auto& sat : sc.satellites)
    if (sat.orbital_position == orbitalPosition) return sat;
  std::string have;
  for (const auto& sat : sc.satellites)
    have += (have.empty() ? "" : ", ") + std::to_string(sat.orbital_position) + " (" + sat.name + ")";
  throw SetupError(kExitUsage, "no satellite at orbital position " + std::to_string(orbitalPosition) +
                                   " in the scenario; there are: " + have);
}

}  // namespace app
