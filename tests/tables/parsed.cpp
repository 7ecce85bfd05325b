/*
 * Reads generated sections back as a receiver would and collects everything that looks wrong.
 * parse first checks each section's framing by hand: length, size, CRC, numbering, repetition
 * interval and the pid for its table. It counts sections per (pid, table_id), then hands the list
 * to one of the two readers. The libdvbv5 reader here reuses one pointer per table type so that
 * PAT, SDT and NIT sections accumulate into one table each, then merges them with the PMTs into
 * Parsed by service id. While a Parms lives, libdvbv5's log lines reach out.problems through a
 * file-level pointer, so only one such reading can run at a time.
 */
#include "parsed.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <set>

extern "C" {
#include <libdvbv5/crc32.h>
#include <libdvbv5/desc_network_name.h>
#include <libdvbv5/desc_sat.h>
#include <libdvbv5/desc_service.h>
#include <libdvbv5/descriptors.h>
#include <libdvbv5/dvb-fe.h>
#include <libdvbv5/nit.h>
#include <libdvbv5/pat.h>
#include <libdvbv5/pmt.h>
#include <libdvbv5/sdt.h>
}

namespace tabletest {

namespace {

// What libdvbv5 complained about while parsing; its log function has no context pointer.
std::vector<std::string>* complaints = nullptr;

void collect(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Lines longer than the 511 characters that fit are truncated. With no Parms alive, messages are
// dropped.
void collect(int level, const char* fmt, ...) {
  char line[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  // libdvbv5 1.22's NIT parser counts the CRC_32 as trailing bytes of every NIT it reads.
  if (std::strstr(line, "dvb_table_nit_init: 4 spurious bytes at the end")) return;
  if (complaints) complaints->push_back("libdvbv5 (level " + std::to_string(level) + "): " + line);
}

struct Parms {
  // dvb_fe_dummy supplies the parms that libdvbv5's table parsers take, with no real frontend
  // behind them.
  dvb_v5_fe_parms* p = dvb_fe_dummy();
  explicit Parms(std::vector<std::string>& problems) {
    complaints = &problems;
    p->logfunc = collect;
    // Names from the SDT and NIT come out in UTF-8, which ParsedService's name and provider
    // promise.
    p->output_charset = const_cast<char*>("utf-8");
  }
  ~Parms() {
    // complaints points into a Parsed the caller owns, so it is cleared here rather than left
    // dangling.
    dvb_fe_close(p);
    complaints = nullptr;
  }
};

// A null becomes empty, so a missing name compares equal to "".
std::string text(const char* s) { return s ? s : ""; }

}  // namespace

uint32_t crcResidue(const std::vector<uint8_t>& section) {
  // The CRC is computed over a private copy of the bytes. Running it over a section together with
  // its stored CRC_32 leaves 0 when the two agree.
  std::vector<uint8_t> copy(section);
  return dvb_crc32(copy.data(), copy.size(), 0xFFFFFFFF);
}

Parsed parse(const std::vector<emu::tables::Section>& sections, Reader reader) {
  Parsed out;
  std::set<std::pair<int, int>> seen_numbers;   // (pid*256+table_id, section_number)
  auto problem = [&out](const std::string& s) { out.problems.push_back(s); };
  for (const emu::tables::Section& s : sections) {
    char where[64];
    std::snprintf(where, sizeof where, "pid 0x%04x table 0x%02x: ", s.pid, s.table_id);
    const std::vector<uint8_t>& b = s.bytes;
    // 12 bytes is the smallest long-form section: 8 header bytes and the CRC_32 with nothing
    // between. Shorter ones get no other check here, and both readers skip them.
    if (b.size() < 12) { problem(std::string(where) + "too short"); continue; }
    // section_length is 12 bits, the low four of b[1] and all of b[2], and counts the bytes after
    // it. For example, b[1] = 0xB0 and b[2] = 0x0D give 3 + 13 = 16.
    size_t length = 3 + ((b[1] & 0x0Fu) << 8 | b[2]);
    if (length != b.size()) problem(std::string(where) + "section_length does not match the bytes");
    if (b.size() > 1024) problem(std::string(where) + "longer than 1024 bytes");
    if (b[0] != s.table_id) problem(std::string(where) + "table_id differs from the first byte");
    if (crcResidue(b) != 0) problem(std::string(where) + "CRC_32 wrong");
    // b[6] is section_number and b[7] is last_section_number.
    if (b[6] > b[7]) problem(std::string(where) + "section_number above last_section_number");
    // Folding pid and table_id into the key means a PAT section 0 and an SDT section 0 do not
    // count as duplicates. A table_id below 256 keeps the keys distinct.
    if (!seen_numbers.insert({s.pid * 256 + s.table_id, b[6]}).second) problem(std::string(where) + "section_number twice");
    if (s.interval_ms == 0) problem(std::string(where) + "no repetition interval");
    ++out.section_count[{s.pid, s.table_id}];
    if (s.table_id == 0x00 && s.pid != 0x0000) problem(std::string(where) + "PAT off pid 0");
    if (s.table_id == 0x42 && s.pid != 0x0011) problem(std::string(where) + "SDT off pid 0x11");
    if (s.table_id == 0x40 && s.pid != 0x0010) problem(std::string(where) + "NIT off pid 0x10");
    // 0x02, the PMT, may sit on any pid. Anything other than PAT, SDT actual, NIT actual and PMT
    // is flagged.
    if (s.table_id != 0x00 && s.table_id != 0x42 && s.table_id != 0x40 && s.table_id != 0x02)
      problem(std::string(where) + "unexpected table");
  }
  // The readers run even after framing problems, so a test sees both the complaints and whatever
  // still parsed.
  if (reader == Reader::Libdvbv5)
    readWithLibdvbv5(sections, out);
  else
    readWithLibdvbpsi(sections, out);
  return out;
}

void readWithLibdvbv5(const std::vector<emu::tables::Section>& sections, Parsed& out) {
  // Routes libdvbv5's log lines into out.problems until this function returns.
  Parms parms(out.problems);
  dvb_table_pat* pat = nullptr;
  dvb_table_sdt* sdt = nullptr;
  dvb_table_nit* nit = nullptr;
  auto problem = [&out](const std::string& s) { out.problems.push_back(s); };
  for (const emu::tables::Section& s : sections) {
    char where[64];
    std::snprintf(where, sizeof where, "pid 0x%04x table 0x%02x: ", s.pid, s.table_id);
    // Sections that parse already reported as too short are skipped here without a second
    // complaint.
    if (s.bytes.size() < 12) continue;
    std::vector<uint8_t> buf(s.bytes);
    if (s.table_id == 0x00) {
      // The same pat pointer goes to every PAT section, so later sections build on the table begun
      // by the first. The table is read and freed after the loop, and the SDT and NIT are handled
      // the same way.
      if (dvb_table_pat_init(parms.p, buf.data(), static_cast<ssize_t>(buf.size()), &pat) < 0) problem(std::string(where) + "libdvbv5 refuses the PAT");
    } else if (s.table_id == 0x42) {
      if (dvb_table_sdt_init(parms.p, buf.data(), static_cast<ssize_t>(buf.size()), &sdt) < 0) problem(std::string(where) + "libdvbv5 refuses the SDT");
    } else if (s.table_id == 0x40) {
      if (dvb_table_nit_init(parms.p, buf.data(), static_cast<ssize_t>(buf.size()), &nit) < 0) problem(std::string(where) + "libdvbv5 refuses the NIT");
    } else if (s.table_id == 0x02) {
      // Each PMT is parsed on its own, merged by the program number in its header, and freed at
      // once.
      dvb_table_pmt* pmt = nullptr;
      if (dvb_table_pmt_init(parms.p, buf.data(), static_cast<ssize_t>(buf.size()), &pmt) < 0 || !pmt) {
        problem(std::string(where) + "libdvbv5 refuses the PMT");
        continue;
      }
      ParsedService& ps = out.services[pmt->header.id];
      ps.service_id = pmt->header.id;
      ps.pcr_pid = pmt->pcr_pid;
      dvb_pmt_stream_foreach(st, pmt) {
        // Stream types 0x02 and 0x1B are MPEG-2 and H.264 video, and 0x03 and 0x04 are MPEG audio.
        // With several streams of a kind, the last one wins.
        if (st->type == 0x02 || st->type == 0x1B) ps.video_pid = st->elementary_pid;
        if (st->type == 0x03 || st->type == 0x04) ps.audio_pid = st->elementary_pid;
      }
      // The PAT is read only after this loop, so here pmt_pid is set only by an earlier PMT of the
      // same program on another pid.
      if (ps.pmt_pid && ps.pmt_pid != s.pid) problem(std::string(where) + "PMT not on the pid the PAT names");
      ps.pmt_pid = s.pid;
      dvb_table_pmt_free(pmt);
    }
  }
  if (pat) {
    out.pat_tsid = pat->header.id;
    dvb_pat_program_foreach(pg, pat) {
      if (pg->service_id == 0) {
        // Program 0 names the NIT's pid rather than a PMT, so it is not treated as a service.
        out.nit_program_in_pat = pg->pid == 0x0010;
        continue;
      }
      ParsedService& ps = out.services[pg->service_id];
      // This is where the pid a PMT came on is checked against the one the PAT gives.
      if (ps.pmt_pid && ps.pmt_pid != pg->pid) problem("PAT names another PMT pid for service " + std::to_string(pg->service_id));
      ps.service_id = pg->service_id;
      ps.pmt_pid = pg->pid;
    }
    dvb_table_pat_free(pat);
  }
  if (sdt) {
    out.sdt_tsid = sdt->header.id;
    out.sdt_onid = sdt->network_id;
    dvb_sdt_service_foreach(sv, sdt) {
      ParsedService& ps = out.services[sv->service_id];
      ps.service_id = sv->service_id;
      // Runs for each service descriptor of the service. If there are several, the last one sets
      // the fields.
      dvb_desc_find(dvb_desc_service, d, sv, service_descriptor) {
        ps.service_type = d->service_type;
        ps.name = text(d->name);
        ps.provider = text(d->provider);
      }
    }
    dvb_table_sdt_free(sdt);
  }
  if (nit) {
    out.nit_network_id = nit->header.id;
    dvb_desc_find(dvb_desc_network_name, d, nit, network_name_descriptor) out.network_name = text(d->network_name);
    dvb_nit_transport_foreach(tr, nit) {
      ParsedTransport t;
      t.transport_stream_id = tr->transport_id;
      t.original_network_id = tr->network_id;
      dvb_desc_find(dvb_desc_sat, d, tr, satellite_delivery_system_descriptor) {
        t.has_delivery = true;
        t.frequency_khz = d->frequency;
        t.orbit = d->orbit;
        t.east = d->west_east;
        t.polarisation = d->polarization;
        t.rolloff = d->roll_off;
        t.modulation_system = d->modulation_system;
        t.modulation_type = d->modulation_type;
        t.fec = d->fec;
        t.symbol_rate = d->symbol_rate;
      }
      // Transports keep the order of the NIT's loop, whether or not they carry a delivery
      // descriptor.
      out.transports.push_back(t);
    }
    dvb_table_nit_free(nit);
  }
}

}  // namespace tabletest
