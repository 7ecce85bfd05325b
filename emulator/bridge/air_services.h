// A transponder's services as its SI tables give them: PAT (service ids, transport stream id),
// SDT actual (type, name, provider, original network id) and, when no SDT came, the NIT for the
// network's ids. The sections come from a real adapter's demux (demux_sections.h) or from what an
// emulated transponder carries (emulator/tables); one parser turns either into services.
#pragma once
#include <string>
#include <vector>

#include "emulator/tables/tables.h"

namespace emu::bridge {

struct AirService {
  int service_id = 0;
  int service_type = 0;          // DVB service_type; 0 when the SDT does not name it
  std::string name, provider;    // UTF-8; empty when the SDT does not name them
};

struct AirTables {
  bool pat = false, sdt = false, nit = false;   // which tables came
  int transport_stream_id = -1, original_network_id = -1;
  std::vector<AirService> services;             // the SDT's order, then services only the PAT has
  std::string problem;                          // what did not come, for the log
};

// Parses the PAT, SDT actual and NIT actual among `sections` with libdvbv5, each table's
// sections in the order given; other tables, sections whose length or CRC_32 is wrong, and
// sections on the wrong pid are passed over. A service is reported once, by service id.
AirTables servicesOfSections(const std::vector<emu::tables::Section>& sections);

// Whether servicesOfSections reads on this host: built with libdvbv5, and a little-endian
// host (libdvbv5 1.22 lays its table headers out with bitfields for those only).
bool sectionsReadHere();

}  // namespace emu::bridge
