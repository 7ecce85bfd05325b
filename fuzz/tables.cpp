// The SI tables of whatever a VDR list holds: names of any bytes, any ids and PIDs. Every
// section must stay whole (at most 1024 bytes, its length field right, its CRC right) and
// wrap into whole packets.
#include <emulator/scenario/lists.h>
#include <emulator/scenario/service_pids.h>
#include <emulator/tables/tables.h>

#include "fuzz_file.h"

namespace {

uint32_t crc32Mpeg(const std::vector<uint8_t>& b) {
  uint32_t crc = 0xFFFFFFFF;
  for (uint8_t byte : b)
    for (int i = 7; i >= 0; --i) {
      bool bit = ((crc >> 31) ^ (byte >> i)) & 1;
      crc = bit ? (crc << 1) ^ 0x04C11DB7 : crc << 1;
    }
  return crc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string file = fuzz::write("tables.conf", data, size);
  emu::ListReport report;
  emu::Scenario scenario;
  emu::Satellite sat;
  sat.orbital_position = 192;
  sat.name = "fuzz";
  try {
    sat.carriers = emu::readVdrChannels(file, 192, report);
  } catch (const emu::ScenarioError&) {
    return 0;
  }
  scenario.satellites.push_back(sat);   // ids left for the tables to complete
  for (size_t c = 0; c < sat.carriers.size(); ++c) {
    std::vector<emu::tables::Section> sections = emu::tables::sectionsOf(scenario, 0, static_cast<int>(c));
    if (sections.empty()) fuzz::broken("a listed carrier carries no tables");
    uint8_t continuity = 0;
    std::vector<uint8_t> ts;
    for (const emu::tables::Section& s : sections) {
      if (s.bytes.size() < 12 || s.bytes.size() > 1024) fuzz::broken("a section of impossible size");
      if (3 + ((s.bytes[1] & 0x0Fu) << 8 | s.bytes[2]) != s.bytes.size()) fuzz::broken("section_length disagrees");
      if (crc32Mpeg(s.bytes) != 0) fuzz::broken("a section with a wrong CRC");
      if (s.bytes[6] > s.bytes[7]) fuzz::broken("section_number beyond last_section_number");
      if (s.pid > 0x1FFE) fuzz::broken("a section on no usable pid");
      ts.clear();
      emu::tables::packetize(s, continuity, ts);
      if (ts.empty() || ts.size() % emu::tables::kPacketSize) fuzz::broken("packets not whole");
    }
  }
  return 0;
}
