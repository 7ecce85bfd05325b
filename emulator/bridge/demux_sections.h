// The SI sections a real adapter's demux delivers for the transponder it is locked on, and the
// services they name (servicesOfSections, the parser the emulated box's scan uses too).
#pragma once
#include <vector>

#include "emulator/bridge/air_services.h"

namespace emu::bridge {

// Time-outs per table in seconds (ETSI TR 101 211 repetition: PAT 0.5 s, SDT 2 s, NIT 10 s).
struct AirTimeouts {
  unsigned pat_s = 2, sdt_s = 3, nit_s = 12;
};

// One table from an open demux: every section 0…last_section_number of one version that is
// current, in section order, as `table_id` comes on `pid`. A new version starts the collection
// again. Empty when the table is not whole within `timeout_s`, or the demux fails.
std::vector<emu::tables::Section> readTableSections(int demux_fd, uint16_t pid, uint8_t table_id, unsigned timeout_s);

// PAT and SDT actual from /dev/dvb/adapterN/demux0, and the NIT actual when no SDT came,
// turned into services by servicesOfSections.
AirTables readAirServices(int adapter, const AirTimeouts& t = AirTimeouts());

}  // namespace emu::bridge
