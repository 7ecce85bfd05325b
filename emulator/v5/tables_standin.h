// Stand-in for emulator/tables/ until it lands: the same interface, sections
// packed by hand. Removed when the SI tables generator is merged.
#pragma once
#include <cstdint>
#include <vector>

#include "emulator/scenario/scenario.h"

namespace emu::tables {

struct Section {
  uint16_t pid = 0;
  uint8_t table_id = 0;
  std::vector<uint8_t> bytes;   // the whole section with its CRC
  uint32_t interval_ms = 0;     // repetition
};

// PAT, a PMT per service, SDT actual and NIT actual of a carrier.
std::vector<Section> sectionsOf(const Scenario& scenario, int satellite, int carrier);
// The section as 188-byte transport stream packets appended to out.
void packetize(const Section& section, uint8_t& continuity, std::vector<uint8_t>& out);

}  // namespace emu::tables
