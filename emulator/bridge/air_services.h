// The services of the transponder an adapter is locked on, read from its demux:
// PAT (service ids, transport stream id), SDT actual (type, name, provider, original
// network id) and, when the SDT does not come, the NIT for the network's ids.
#pragma once
#include <string>
#include <vector>

namespace emu::bridge {

struct AirService {
  int service_id = 0;
  int service_type = 0;          // DVB service_type; 0 when the SDT does not name it
  std::string name, provider;    // empty when the SDT does not name them
};

struct AirTables {
  bool pat = false, sdt = false, nit = false;   // which tables came
  int transport_stream_id = -1, original_network_id = -1;
  std::vector<AirService> services;             // the SDT's order, then services only the PAT has
  std::string problem;                          // what did not come, for the log
};

// Time-outs per table in seconds (ETSI TR 101 211 repetition: PAT 0.5 s, SDT 2 s, NIT 10 s).
struct AirTimeouts {
  unsigned pat_s = 2, sdt_s = 3, nit_s = 12;
};

// Reads from /dev/dvb/adapterN/demux0 with libdvbv5. Services without a PAT entry
// or SDT entry are still reported when either table names them.
AirTables readAirServices(int adapter, const AirTimeouts& t = AirTimeouts());

}  // namespace emu::bridge
