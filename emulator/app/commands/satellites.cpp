// scrutafasci-emu satellites: the satellite lists of Debian's dtv-scan-tables that
// --satellite-list takes, with the LNB and polarisation each would get.
#include <cstdio>

#include "emulator/app/commands/commands.h"
#include "emulator/app/messages.h"
#include "emulator/scenario/dtv_scan_tables.h"
#include "emulator/scenario/error.h"

namespace app {

// Each satellite list found in the dtv-scan-tables folder is built into a scenario and printed as
// one row; an empty folder ends the command with kExitScenario and an install hint.
int satellitesCommand() {
  std::string folder = emu::dtvScanTablesFolder();
  std::vector<std::string> names = emu::dtvScanTablesNames(folder);
  if (names.empty()) {
    return fail(kExitScenario, "no satellite lists in %s: install Debian's dtv-scan-tables package", folder.c_str());
  }
  std::printf("Satellite lists of %s (scrutafasci-emu scan --satellite-list NAME):\n", folder.c_str());
  std::printf("%-32s %7s  %-20s %-9s %12s %9s  %s\n", "NAME", "ORBPOS", "LNB", "POL", "TRANSPONDERS", "LEFT_OUT",
              "SCAN");
  int scannable = 0, cband = 0, refused = 0;
  for (const std::string& name : names) {
    try {
      emu::Scenario sc = emu::satelliteListScenario(name);
      // The first satellite of the list's scenario supplies the orbital position, LNB and
      // polarisation shown in the row.
      const emu::Satellite& sat = sc.satellites.front();
      bool c = sat.lnb.kind == emu::LnbKind::CBand;
      (c ? cband : scannable)++;
      std::printf("%-32s %7d  %-20s %-9s %12zu %9d  %s\n", name.c_str(), sat.orbital_position,
                  emu::lnbName(sat.lnb).c_str(), emu::polarisationKindName(sat.polarisation_kind), sat.carriers.size(),
                  sc.entries_dropped, c ? "no (C band: band only)" : "yes");
    } catch (const emu::ScenarioError& e) {
      // A list the scenario builder rejects is counted as refused and shown with its reason, and
      // the loop goes on with the next name.
      ++refused;
      std::printf("%-32s refused: %s\n", name.c_str(), e.reason().c_str());
    }
  }
  std::printf("%zu lists: %d to scan, %d C band (band only), %d refused\n", names.size(), scannable, cband, refused);
  return kExitOk;
}

}  // namespace app
