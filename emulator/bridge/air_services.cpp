/*
 * Turns raw PSI/SI sections into an AirTables with libdvbv5 when built with it on a little-endian
 * host; otherwise stubs report why nothing was read. Each section is copied, checked for length
 * and CRC_32, and dispatched by table id and pid into one PAT, SDT and NIT. Services are then
 * gathered from the SDT first and the PAT second, kept once per service id. The dummy frontend
 * parameters are created once and shared, so every parse runs under one global mutex.
 */
#include "emulator/bridge/air_services.h"

#if defined(SCRUTA_HAVE_DVBV5) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define SCRUTA_READS_SECTIONS 1
#endif

#ifdef SCRUTA_READS_SECTIONS

#include <libdvbv5/crc32.h>
#include <libdvbv5/desc_service.h>
#include <libdvbv5/descriptors.h>
#include <libdvbv5/dvb-fe.h>
#include <libdvbv5/nit.h>
#include <libdvbv5/pat.h>
#include <libdvbv5/sdt.h>

#include <mutex>
#include <set>

namespace emu::bridge {

namespace {

// libdvbv5 talks on standard error by default; the emulator's own log says what matters.
void quiet(int, const char*, ...) {}

// Built once by a thread-safe static; a null from dvb_fe_dummy is kept as well, so every later
// call reports the same problem.
dvb_v5_fe_parms* sectionParms() {
  static dvb_v5_fe_parms* parms = [] {
    dvb_v5_fe_parms* p = dvb_fe_dummy();
    if (p) {
      p->logfunc = quiet;
      p->verbose = 0;
      p->output_charset = const_cast<char*>("utf-8");
    }
    return p;
  }();
  return parms;
}

// One parse at a time: the parms above are shared, and the real adapter's thread parses too.
std::mutex g_parse;

// A whole section: its length field matches the bytes (at most 4096), and its CRC_32 is right.
bool whole(std::vector<uint8_t>& b) {
  // Twelve bytes is the least taken: an eight-byte long header plus the four-byte CRC_32.
  if (b.size() < 12 || b.size() > 4096) return false;
  // section_length is the low 12 bits of bytes 1 and 2, counting from byte 3: bytes 0xB0 0x0D give
  // 3 + 13 = 16.
  if (3 + ((b[1] & 0x0Fu) << 8 | b[2]) != b.size()) return false;
  // Run over the whole section including its own CRC field, the CRC comes out zero when the
  // section is intact.
  return dvb_crc32(b.data(), b.size(), 0xFFFFFFFF) == 0;
}

// Owns what the parsers allocate, freeing it on every way out of servicesOfSections.
struct Tables {
  dvb_table_pat* pat = nullptr;
  dvb_table_sdt* sdt = nullptr;
  dvb_table_nit* nit = nullptr;
  ~Tables() {
    if (pat) dvb_table_pat_free(pat);
    if (sdt) dvb_table_sdt_free(sdt);
    if (nit) dvb_table_nit_free(nit);
  }
};

}  // namespace

bool sectionsReadHere() { return true; }

AirTables servicesOfSections(const std::vector<emu::tables::Section>& sections) {
  AirTables out;
  std::lock_guard<std::mutex> l(g_parse);
  dvb_v5_fe_parms* parms = sectionParms();
  if (!parms) {
    out.problem = "libdvbv5 gave no parameters";
    return out;
  }
  Tables t;
  for (const emu::tables::Section& s : sections) {
    std::vector<uint8_t> buf(s.bytes);   // libdvbv5 swaps fields in place
    if (!whole(buf)) continue;
    ssize_t size = static_cast<ssize_t>(buf.size());
    uint8_t table_id = buf[0];
    if (table_id == emu::tables::kPatTableId && s.pid == emu::tables::kPatPid) {
      dvb_table_pat_init(parms, buf.data(), size, &t.pat);
    } else if (table_id == emu::tables::kSdtActualTableId && s.pid == emu::tables::kSdtPid) {
      dvb_table_sdt_init(parms, buf.data(), size, &t.sdt);
    } else if (table_id == emu::tables::kNitActualTableId && s.pid == emu::tables::kNitPid) {
      dvb_table_nit_init(parms, buf.data(), size, &t.nit);
    }
  }
  if (t.pat) {
    out.pat = true;
    // The PAT's id is taken first; the SDT's id below is used only while it is still -1.
    out.transport_stream_id = t.pat->header.id;
  }
  if (t.sdt) {
    out.sdt = true;
    out.original_network_id = t.sdt->network_id;
    if (out.transport_stream_id < 0) out.transport_stream_id = t.sdt->header.id;
  }
  std::set<int> named;
  dvb_sdt_service_foreach(s, t.sdt) {
    AirService a;
    a.service_id = s->service_id;
    // Only the first service descriptor of each service is read; the break skips any others.
    dvb_desc_foreach(d, s) {
      if (d->type != service_descriptor) continue;
      auto* sd = reinterpret_cast<dvb_desc_service*>(d);
      a.service_type = sd->service_type;
      if (sd->name) a.name = sd->name;
      if (sd->provider) a.provider = sd->provider;
      break;
    }
    // The SDT's entries are taken first, so a named entry wins over the PAT's bare one for the
    // same id.
    if (named.insert(a.service_id).second) out.services.push_back(a);
  }
  dvb_pat_program_foreach(p, t.pat) {
    if (p->service_id == 0) continue;   // the NIT's entry, not a service
    if (named.insert(p->service_id).second) {
      AirService a;
      a.service_id = p->service_id;
      out.services.push_back(a);
    }
  }
  if (t.nit) {
    out.nit = true;
    // Without the SDT, the NIT's entry for this transport stream gives the network.
    if (!out.sdt && out.pat) {
      dvb_nit_transport_foreach(tr, t.nit) {
        // Each transport whose id matches overwrites the network id, so the last one listed wins.
        if (tr->transport_id == out.transport_stream_id) out.original_network_id = tr->network_id;
      }
    }
  }
  // The problem stays empty only when the SDT came.
  if (!out.pat && !out.sdt) out.problem = "neither PAT nor SDT came";
  else if (!out.sdt) out.problem = "no SDT: services without names";
  return out;
}

}  // namespace emu::bridge

#else

namespace emu::bridge {

// Without libdvbv5 on a little-endian host, callers learn that sections are not parsed here.
bool sectionsReadHere() { return false; }

AirTables servicesOfSections(const std::vector<emu::tables::Section>&) {
  AirTables out;
#ifdef SCRUTA_HAVE_DVBV5
  out.problem = "libdvbv5 misreads sections on a big-endian host: no tables read";
#else
  out.problem = "built without libdvbv5: no tables read";
#endif
  return out;
}

}  // namespace emu::bridge

#endif
