#include "emulator/bridge/air_services.h"

#ifdef SCRUTA_HAVE_DVBV5

#include <libdvbv5/desc_service.h>
#include <libdvbv5/descriptors.h>
#include <libdvbv5/dvb-demux.h>
#include <libdvbv5/dvb-fe.h>
#include <libdvbv5/dvb-scan.h>
#include <libdvbv5/nit.h>
#include <libdvbv5/pat.h>
#include <libdvbv5/sdt.h>

#include <cstdarg>
#include <mutex>
#include <set>

namespace emu::bridge {

namespace {

// libdvbv5 talks on standard error by default; the emulator's own log says what matters.
void quiet(int, const char*, ...) {}

dvb_v5_fe_parms* sectionParms() {
  static dvb_v5_fe_parms* parms = [] {
    dvb_v5_fe_parms* p = dvb_fe_dummy();
    if (p) {
      p->logfunc = quiet;
      p->verbose = 0;
    }
    return p;
  }();
  return parms;
}

// One reader at a time: the parms above are shared.
std::mutex g_read;

}  // namespace

AirTables readAirServices(int adapter, const AirTimeouts& t) {
  std::lock_guard<std::mutex> l(g_read);
  AirTables out;
  dvb_v5_fe_parms* parms = sectionParms();
  if (!parms) {
    out.problem = "libdvbv5 gave no parameters";
    return out;
  }
  int fd = dvb_dmx_open(adapter, 0);
  if (fd < 0) {
    out.problem = "the demux does not open";
    return out;
  }
  dvb_table_pat* pat = nullptr;
  if (dvb_read_section(parms, fd, DVB_TABLE_PAT, DVB_TABLE_PAT_PID, reinterpret_cast<void**>(&pat), t.pat_s) == 0 &&
      pat) {
    out.pat = true;
    out.transport_stream_id = pat->header.id;
  }
  dvb_table_sdt* sdt = nullptr;
  if (dvb_read_section(parms, fd, DVB_TABLE_SDT, DVB_TABLE_SDT_PID, reinterpret_cast<void**>(&sdt), t.sdt_s) == 0 &&
      sdt) {
    out.sdt = true;
    out.original_network_id = sdt->network_id;
    if (out.transport_stream_id < 0) out.transport_stream_id = sdt->header.id;
  }
  std::set<int> named;
  dvb_sdt_service_foreach(s, sdt) {
    AirService a;
    a.service_id = s->service_id;
    dvb_desc_foreach(d, s) {
      if (d->type != service_descriptor) continue;
      auto* sd = reinterpret_cast<dvb_desc_service*>(d);
      a.service_type = sd->service_type;
      if (sd->name) a.name = sd->name;
      if (sd->provider) a.provider = sd->provider;
      break;
    }
    if (named.insert(a.service_id).second) out.services.push_back(a);
  }
  dvb_pat_program_foreach(p, pat) {
    if (p->service_id == 0) continue;   // the NIT's entry, not a service
    if (named.insert(p->service_id).second) {
      AirService a;
      a.service_id = p->service_id;
      out.services.push_back(a);
    }
  }
  if (!out.sdt && out.pat) {
    // Without the SDT, the NIT's entry for this transport stream gives the network.
    dvb_table_nit* nit = nullptr;
    if (dvb_read_section(parms, fd, DVB_TABLE_NIT, DVB_TABLE_NIT_PID, reinterpret_cast<void**>(&nit), t.nit_s) ==
            0 &&
        nit) {
      out.nit = true;
      dvb_nit_transport_foreach(tr, nit) {
        if (tr->transport_id == out.transport_stream_id) out.original_network_id = tr->network_id;
      }
      dvb_table_nit_free(nit);
    }
  }
  if (!out.pat && !out.sdt) out.problem = "neither PAT nor SDT came";
  else if (!out.sdt) out.problem = "no SDT: services without names";
  if (pat) dvb_table_pat_free(pat);
  if (sdt) dvb_table_sdt_free(sdt);
  dvb_dmx_close(fd);
  return out;
}

}  // namespace emu::bridge

#else

namespace emu::bridge {

AirTables readAirServices(int, const AirTimeouts&) {
  AirTables out;
  out.problem = "built without libdvbv5: no tables read";
  return out;
}

}  // namespace emu::bridge

#endif
