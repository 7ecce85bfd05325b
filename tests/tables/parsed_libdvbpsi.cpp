// The sections read back with libdvbpsi's table and descriptor decoders, which are portable: the
// reader on big-endian hosts, where libdvbv5 1.22 misreads every table header. The sections go
// through the packet demultiplexer, as a receiver's would.
#include <iconv.h>

#include <cstdio>

#include "parsed.h"

extern "C" {
#include <dvbpsi/dvbpsi.h>
#include <dvbpsi/descriptor.h>
#include <dvbpsi/demux.h>
#include <dvbpsi/psi.h>
#include <dvbpsi/dr_40.h>
#include <dvbpsi/dr_43.h>
#include <dvbpsi/dr_48.h>
#include <dvbpsi/nit.h>
#include <dvbpsi/pat.h>
#include <dvbpsi/pmt.h>
#include <dvbpsi/sdt.h>
}

namespace tabletest {

namespace {

// One libdvbpsi handle, its messages kept as problems.
struct Handle {
  dvbpsi_t* h;
  // Each Handle is a separate libdvbpsi decoder instance. h->p_sys carries the problems vector to
  // collect, which has no other context.
  explicit Handle(std::vector<std::string>& problems) : h(dvbpsi_new(collect, DVBPSI_MSG_WARN)) { h->p_sys = &problems; }
  ~Handle() { dvbpsi_delete(h); }
  // The destructor deletes h, so a copy would delete it twice.
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  // continuity belongs to the caller, one counter per table type. It carries over from push to
  // push, so the decoder sees an unbroken sequence across a table's sections.
  void push(const emu::tables::Section& s, uint8_t& continuity) {
    std::vector<uint8_t> ts;
    emu::tables::packetize(s, continuity, ts);
    // Only whole packets are pushed.
    for (size_t at = 0; at + emu::tables::kPacketSize <= ts.size(); at += emu::tables::kPacketSize)
      dvbpsi_packet_push(h, &ts[at]);
  }

  // Static, so it matches libdvbpsi's C callback type. The target vector comes back through p_sys.
  static void collect(dvbpsi_t* h, const dvbpsi_msg_level_t level, const char* msg) {
    static_cast<std::vector<std::string>*>(h->p_sys)->push_back("libdvbpsi (level " + std::to_string(level) + "): " + msg);
  }
};

// Reads `digits` nibbles, most significant first. For example, fromBcd(0x01071425, 8) = 1071425,
// which in 10 kHz steps is 10714250 kHz.
uint32_t fromBcd(uint32_t bcd, int digits) {
  uint32_t v = 0;
  for (int i = digits - 1; i >= 0; --i) v = v * 10 + (bcd >> (4 * i) & 0xF);
  return v;
}

// Converts n bytes in charset `from` to UTF-8. On a conversion failure, error is set and whatever
// was converted before it is returned.
std::string viaIconv(const char* from, const uint8_t* b, size_t n, std::string& error) {
  iconv_t cd = iconv_open("UTF-8", from);
  // iconv_open reports a missing converter by returning (iconv_t)-1.
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    error = std::string("no ") + from + " converter in this C library";
    return {};
  }
  // iconv takes non-const char pointers, so the input is copied into a string it may point into.
  // The output gets 4 bytes per input byte plus slack.
  std::string in(reinterpret_cast<const char*>(b), n), out(4 * n + 4, '\0');
  char* inp = &in[0];
  char* outp = &out[0];
  size_t inleft = n, outleft = out.size();
  if (iconv(cd, &inp, &inleft, &outp, &outleft) == static_cast<size_t>(-1)) error = std::string("not ") + from;
  iconv_close(cd);
  // Trims out to what iconv wrote: its size less the room left.
  out.resize(out.size() - outleft);
  return out;
}

// An EN 300 468 Annex A text as UTF-8: the selectors the generator uses; anything else is an error.
std::string annexAText(const uint8_t* b, size_t n, std::string& error) {
  // An empty field gives an empty string and no error.
  if (n == 0) return {};
  if (b[0] >= 0x20) {   // the default table: ASCII where the generator writes it
    bool ascii = true;
    for (size_t i = 0; i < n; ++i) ascii = ascii && b[i] < 0x80;
    // One byte of 0x80 or more sends the whole field through iconv's ISO_6937.
    return ascii ? std::string(reinterpret_cast<const char*>(b), n) : viaIconv("ISO_6937", b, n, error);
  }
  // 0x15 selects UTF-8, passed through after the selector byte.
  if (b[0] == 0x15) return std::string(reinterpret_cast<const char*>(b + 1), n - 1);
  // 0x10 is a three-byte selector: 0x10, 0x00, then the ISO-8859 part number.
  if (b[0] == 0x10) {
    if (n < 3 || b[1] != 0) {
      error = "bad 0x10 selector";
      return {};
    }
    // Latin-1 code points map straight to UTF-8, with a byte of 0x80 or more becoming two. For
    // example, 0xFC becomes 0xC3 0xBC.
    if (b[2] == 1) {   // Latin-1: the first 256 code points
      std::string out;
      for (size_t i = 3; i < n; ++i) {
        if (b[i] < 0x80) {
          out += static_cast<char>(b[i]);
        } else {
          out += static_cast<char>(0xC0 | b[i] >> 6);
          out += static_cast<char>(0x80 | (b[i] & 0x3F));
        }
      }
      return out;
    }
    return viaIconv(("ISO-8859-" + std::to_string(b[2])).c_str(), b + 3, n - 3, error);
  }
  // One-byte selectors 0x01 to 0x0B name ISO-8859-5 to ISO-8859-15, since the part number is the
  // selector plus 4.
  if (b[0] >= 0x01 && b[0] <= 0x0B) return viaIconv(("ISO-8859-" + std::to_string(b[0] + 4)).c_str(), b + 1, n - 1, error);
  if (b[0] == 0x12) return viaIconv("EUC-KR", b + 1, n - 1, error);
  if (b[0] == 0x13) return viaIconv("GB2312", b + 1, n - 1, error);
  if (b[0] == 0x14) return viaIconv("BIG5", b + 1, n - 1, error);
  char what[40];
  std::snprintf(what, sizeof what, "unknown selector 0x%02x", b[0]);
  error = what;
  return {};
}

// Shared by every callback of one read. The counts say how many whole tables each decoder
// delivered, and subtables lists the SDT and NIT decoders to detach at the end.
struct Received {
  Parsed& out;
  int pats = 0, sdts = 0, nits = 0, pmts = 0;
  std::vector<std::pair<uint8_t, uint16_t>> subtables;   // attached to the demultiplexer
};

// Decodes one text field and files any decoding error under `what`, returning whatever came out.
std::string text(Parsed& out, const char* what, const uint8_t* b, size_t n) {
  std::string error;
  std::string s = annexAText(b, n, error);
  if (!error.empty()) out.problems.push_back(std::string(what) + ": " + error);
  return s;
}

void onPat(void* data, dvbpsi_pat_t* pat) {
  auto* r = static_cast<Received*>(data);
  ++r->pats;
  r->out.pat_tsid = pat->i_ts_id;
  // Program 0 names the NIT's pid and is not a service.
  for (dvbpsi_pat_program_t* pg = pat->p_first_program; pg; pg = pg->p_next) {
    if (pg->i_number == 0) {
      r->out.nit_program_in_pat = pg->i_pid == 0x0010;
      continue;
    }
    ParsedService& ps = r->out.services[pg->i_number];
    // PAT and PMT are decoded as their sections arrive, so whichever comes second compares its pid
    // with the first's.
    if (ps.pmt_pid && ps.pmt_pid != pg->i_pid)
      r->out.problems.push_back("PAT names another PMT pid for service " + std::to_string(pg->i_number));
    ps.service_id = pg->i_number;
    ps.pmt_pid = pg->i_pid;
  }
  dvbpsi_pat_delete(pat);
}

// Carries the pid a PMT section came on, which the decoded table does not hold.
struct PmtOn {
  Received* r;
  int pid;
};

void onPmt(void* data, dvbpsi_pmt_t* pmt) {
  auto* on = static_cast<PmtOn*>(data);
  Parsed& out = on->r->out;
  ++on->r->pmts;
  ParsedService& ps = out.services[pmt->i_program_number];
  ps.service_id = pmt->i_program_number;
  ps.pcr_pid = pmt->i_pcr_pid;
  for (dvbpsi_pmt_es_t* es = pmt->p_first_es; es; es = es->p_next) {
    // 0x02 and 0x1B are video and 0x03 and 0x04 audio, as in the libdvbv5 reader. The last stream
    // of a kind wins.
    if (es->i_type == 0x02 || es->i_type == 0x1B) ps.video_pid = es->i_pid;
    if (es->i_type == 0x03 || es->i_type == 0x04) ps.audio_pid = es->i_pid;
  }
  if (ps.pmt_pid && ps.pmt_pid != on->pid) out.problems.push_back("PMT of service " + std::to_string(ps.service_id) + " not on the pid the PAT names");
  ps.pmt_pid = on->pid;
  dvbpsi_pmt_delete(pmt);
}

void onSdt(void* data, dvbpsi_sdt_t* sdt) {
  auto* r = static_cast<Received*>(data);
  ++r->sdts;
  // An SDT's extension field is its transport_stream_id.
  r->out.sdt_tsid = sdt->i_extension;
  r->out.sdt_onid = sdt->i_network_id;
  for (dvbpsi_sdt_service_t* sv = sdt->p_first_service; sv; sv = sv->p_next) {
    ParsedService& ps = r->out.services[sv->i_service_id];
    ps.service_id = sv->i_service_id;
    for (dvbpsi_descriptor_t* d = sv->p_first_descriptor; d; d = d->p_next) {
      // 0x48 is the service descriptor, and other tags are ignored.
      if (d->i_tag != 0x48) continue;
      dvbpsi_service_dr_t* sd = dvbpsi_DecodeServiceDr(d);
      if (!sd) {
        r->out.problems.push_back("libdvbpsi refuses the service descriptor of " + std::to_string(sv->i_service_id));
        continue;
      }
      ps.service_type = sd->i_service_type;
      ps.provider = text(r->out, "provider", sd->i_service_provider_name, sd->i_service_provider_name_length);
      ps.name = text(r->out, "service name", sd->i_service_name, sd->i_service_name_length);
    }
  }
  dvbpsi_sdt_delete(sdt);
}

void onNit(void* data, dvbpsi_nit_t* nit) {
  auto* r = static_cast<Received*>(data);
  ++r->nits;
  // A NIT's extension field is its network_id.
  r->out.nit_network_id = nit->i_extension;
  for (dvbpsi_descriptor_t* d = nit->p_first_descriptor; d; d = d->p_next) {
    // 0x40 is the network name descriptor.
    if (d->i_tag != 0x40) continue;
    dvbpsi_network_name_dr_t* nn = dvbpsi_DecodeNetworkNameDr(d);
    if (nn) r->out.network_name = text(r->out, "network name", nn->i_name_byte, nn->i_name_length);
    else r->out.problems.push_back("libdvbpsi refuses the network name descriptor");
  }
  for (dvbpsi_nit_ts_t* ts = nit->p_first_ts; ts; ts = ts->p_next) {
    ParsedTransport t;
    t.transport_stream_id = ts->i_ts_id;
    t.original_network_id = ts->i_orig_network_id;
    for (dvbpsi_descriptor_t* d = ts->p_first_descriptor; d; d = d->p_next) {
      // 0x43 is the satellite delivery system descriptor.
      if (d->i_tag != 0x43) continue;
      dvbpsi_sat_deliv_sys_dr_t* sd = dvbpsi_DecodeSatDelivSysDr(d);
      if (!sd) {
        r->out.problems.push_back("libdvbpsi refuses the delivery descriptor of " + std::to_string(ts->i_ts_id));
        continue;
      }
      t.has_delivery = true;
      // libdvbpsi hands the BCD fields over undecoded. They are decoded here to agree with
      // libdvbv5: 8 digits of frequency and 7 of symbol rate.
      t.frequency_khz = fromBcd(sd->i_frequency, 8) * 10;   // 10 kHz
      // Four BCD digits in tenths of a degree: 0x0050 gives 50, which is 5.0°.
      t.orbit = static_cast<int>(fromBcd(sd->i_orbital_position, 4));
      t.east = sd->i_west_east_flag;
      t.polarisation = sd->i_polarization;
      t.rolloff = sd->i_roll_off;
      t.modulation_system = sd->i_modulation_system;
      t.modulation_type = sd->i_modulation_type;
      t.fec = sd->i_fec_inner;
      // For example, 0x0220000 gives 220000, which times 100 is 22000000 S/s.
      t.symbol_rate = fromBcd(sd->i_symbol_rate, 7) * 100;   // 100 S/s
    }
    r->out.transports.push_back(t);
  }
  dvbpsi_nit_delete(nit);
}

// SDT and NIT decoders hang off the demultiplexer, one per (table_id, extension) it meets.
void onSubtable(dvbpsi_t* h, uint8_t table_id, uint16_t extension, void* data) {
  auto* r = static_cast<Received*>(data);
  // Tables other than SDT actual and NIT actual get no decoder. Recording the attached pairs lets
  // the same ones be detached later.
  bool attached = table_id == 0x42   ? dvbpsi_sdt_attach(h, table_id, extension, onSdt, r)
                  : table_id == 0x40 ? dvbpsi_nit_attach(h, table_id, extension, onNit, r)
                                     : false;
  if (attached) r->subtables.push_back({table_id, extension});
}

}  // namespace

// Each table type gets its own handle and continuity counter, as it would on its own pid. The PAT
// decoder is attached directly; SDT and NIT go through demultiplexers that attach a decoder per
// subtable. Sections are pushed in the given order, then the decoders are detached, and every
// table type that had sections must have completed exactly once.
void readWithLibdvbpsi(const std::vector<emu::tables::Section>& sections, Parsed& out) {
  Received r{out, 0, 0, 0, 0, {}};
  Handle pat(out.problems), sdt(out.problems), nit(out.problems);
  uint8_t pat_cc = 0, sdt_cc = 0, nit_cc = 0;
  dvbpsi_pat_attach(pat.h, onPat, &r);
  dvbpsi_AttachDemux(sdt.h, onSubtable, &r);
  dvbpsi_AttachDemux(nit.h, onSubtable, &r);
  int pat_sections = 0, sdt_sections = 0, nit_sections = 0;
  for (const emu::tables::Section& s : sections) {
    // Sections that parse already reported as too short are not pushed.
    if (s.bytes.size() < 12) continue;
    if (s.table_id == 0x00) {
      pat.push(s, pat_cc);
      ++pat_sections;
    } else if (s.table_id == 0x42) {
      sdt.push(s, sdt_cc);
      ++sdt_sections;
    } else if (s.table_id == 0x40) {
      nit.push(s, nit_cc);
      ++nit_sections;
    } else if (s.table_id == 0x02) {
      // a decoder of its own for each PMT, by the program number in its header
      Handle pmt(out.problems);
      PmtOn on{&r, s.pid};
      uint8_t cc = 0;
      int before = r.pmts;
      // Bytes 3 and 4 of a PMT section are its program_number, the one the decoder is attached
      // for.
      dvbpsi_pmt_attach(pmt.h, static_cast<uint16_t>(s.bytes[3] << 8 | s.bytes[4]), onPmt, &on);
      pmt.push(s, cc);
      dvbpsi_pmt_detach(pmt.h);
      // A PMT that never reached onPmt left the count unchanged.
      if (r.pmts == before) out.problems.push_back("pid " + std::to_string(s.pid) + ": libdvbpsi refuses the PMT");
    }
  }
  // The subtable decoders are detached before the demultiplexers they hang off.
  for (auto [table_id, extension] : r.subtables) {
    if (table_id == 0x42) dvbpsi_sdt_detach(sdt.h, table_id, extension);
    else dvbpsi_nit_detach(nit.h, table_id, extension);
  }
  dvbpsi_DetachDemux(sdt.h);
  dvbpsi_DetachDemux(nit.h);
  dvbpsi_pat_detach(pat.h);
  // A count of 0 means the decoder never completed the table from the pushed sections.
  if (pat_sections && r.pats != 1) out.problems.push_back("libdvbpsi completed the PAT " + std::to_string(r.pats) + " times");
  if (sdt_sections && r.sdts != 1) out.problems.push_back("libdvbpsi completed the SDT " + std::to_string(r.sdts) + " times");
  if (nit_sections && r.nits != 1) out.problems.push_back("libdvbpsi completed the NIT " + std::to_string(r.nits) + " times");
}

}  // namespace tabletest
