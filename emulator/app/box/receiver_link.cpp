/*
 * Connects the app to the emulated receiver. tuneReceiverTo zaps to a satellite unless the
 * receiver is already there. handedOver groups the receiver's reported services under the
 * transponder hand-over each one names by index.
 */
#include "emulator/app/box/receiver_link.h"

#include "emulator/app/box/box_setup.h"
#include "emulator/app/commands/commands.h"
#include "emulator/receiver/receiver.h"
#include "emulator/box/box.h"

namespace app {

void tuneReceiverTo(int orbitalPosition) {
  const emu::Scenario& sc = emu::box().scenario();
  // A zero frequency means nothing is tuned, so the retune is skipped only when there is a real
  // tuning at the same position.
  if (sc.tuned.frequency_khz && sc.tuned.orbital_position == orbitalPosition) return;
  const emu::Satellite& sat = satelliteOf(orbitalPosition);
  // Zap to the satellite as the user would before starting the plug-in.
  if (!emu::receiver().retune(orbitalPosition))
    throw SetupError(kExitScenario, "the receiver cannot be tuned to " + sat.name +
                                        ": the scenario lists no transponder there");
}

std::vector<ReportedHandOver> handedOver() {
  std::vector<ReportedHandOver> out;
  for (const emu::HandOver& h : emu::receiver().handOvers()) out.push_back({h, {}});
  // Services whose hand_over index is negative or past the last hand-over are dropped, not
  // attached to another transponder.
  for (const emu::ReportedService& s : emu::receiver().reportedServices())
    if (s.hand_over >= 0 && static_cast<size_t>(s.hand_over) < out.size())
      out[static_cast<size_t>(s.hand_over)].services.push_back({s.name, s.provider, s.service_type, s.is_new});
  return out;
}

void handOverCounts(int& transponders, int& services) {
  transponders = static_cast<int>(emu::receiver().handOvers().size());
  services = static_cast<int>(emu::receiver().reportedServices().size());
}

}  // namespace app
