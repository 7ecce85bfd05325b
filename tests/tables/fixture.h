// A small satellite made in code for the tables' tests: 5.0°W, linear and DVB-S2 carriers, names
// in three scripts, PIDs given and not, a carrier too big for one section, feeds with and without
// services.
#pragma once
#include "emulator/scenario/scenario.h"

namespace tabletest {

enum FixtureCarrier {
  kPlain = 0,        // DVB-S, PIDs from the list for one service, names in several scripts
  kWide = 1,         // DVB-S2 8PSK 9/10, roll-off 0.20, 45 MS/s
  kEmpty = 2,        // listed, no services
  kBig = 3,          // 300 services with long names: several PAT and SDT sections
  kQuietFeed = 4,    // unlisted, no services: carries nothing
  kFeed = 5,         // unlisted with a service: tables, but only listed transponders and itself in the NIT
};

emu::Scenario fixtureScenario();

}  // namespace tabletest
