/*
 * Builds the sections of one carrier as complete byte vectors with their CRC, and cuts sections
 * into 188-byte transport stream packets. sectionsOf walks the chosen satellite and carrier: a
 * PAT, one PMT per service, then SDT and NIT loops that addSplit spreads over as many numbered
 * sections as needed. section() wraps every body in the long-form header and CRC. packetize takes
 * a continuity counter that carries on across calls.
 */
#include "emulator/v5/tables_standin.h"

#include <string>

namespace emu::tables {

namespace {

// Processes bits most significant first, starting from all ones and applying no final inversion;
// section() appends the result big-endian.
uint32_t crc32(const uint8_t* p, size_t n) {
  uint32_t crc = 0xFFFFFFFF;
  for (size_t i = 0; i < n; ++i) {
    crc ^= uint32_t(p[i]) << 24;
    for (int b = 0; b < 8; ++b) crc = (crc & 0x80000000) ? (crc << 1) ^ 0x04C11DB7 : crc << 1;
  }
  return crc;
}

void put16(std::vector<uint8_t>& v, unsigned x) {
  v.push_back(uint8_t(x >> 8));
  v.push_back(uint8_t(x));
}

// A long-form section: header, body, CRC.
std::vector<uint8_t> section(uint8_t table_id, unsigned extension, unsigned number, unsigned last,
                             const std::vector<uint8_t>& body) {
  std::vector<uint8_t> s{table_id, 0, 0};
  put16(s, extension);
  s.push_back(0xC1);   // version 0, current
  s.push_back(uint8_t(number));
  s.push_back(uint8_t(last));
  s.insert(s.end(), body.begin(), body.end());
  // The length counts the bytes after byte 2 plus the 4 CRC bytes, so an empty body gives 8 - 3 +
  // 4 = 9.
  size_t length = s.size() - 3 + 4;
  s[1] = uint8_t(0xB0 | (length >> 8));
  s[2] = uint8_t(length);
  uint32_t crc = crc32(s.data(), s.size());
  for (int i = 3; i >= 0; --i) s.push_back(uint8_t(crc >> (8 * i)));
  return s;
}

std::string dvbText(const std::string& s) {
  // Any byte of 0x80 or above gets a leading 0x15, so such text can reach 251 bytes, while ASCII
  // stays at most 250.
  for (unsigned char c : s)
    if (c >= 0x80) return std::string("\x15") + s.substr(0, 250);   // UTF-8
  return s.substr(0, 250);
}

// Packs the lowest digits decimal digits, one per nibble, lowest first: bcd(1177800, 8) gives
// 0x01177800, and higher digits are dropped.
unsigned bcd(uint64_t value, int digits) {
  unsigned out = 0;
  for (int i = 0; i < digits; ++i) {
    out |= unsigned(value % 10) << (4 * i);
    value /= 10;
  }
  return out;
}

unsigned fecCode(const Carrier& c) {
  static const char* const rates[] = {"", "1/2", "2/3", "3/4", "5/6", "7/8", "8/9", "3/5", "4/5", "9/10"};
  static const char* const v1[] = {"", "1/2", "2/3", "3/4", "4/5", "5/6", "6/7", "7/8", "8/9"};
  // An empty fec_text falls back to the numeric fec 1..8 through v1, then the text is looked up in
  // rates: fec 4 means "4/5" and encodes as 8, while unknown text gives 0.
  std::string t = c.fec_text.empty() && c.fec >= 1 && c.fec <= 8 ? v1[c.fec] : c.fec_text;
  for (unsigned i = 1; i < 10; ++i)
    if (t == rates[i]) return i;
  return 0;
}

std::vector<uint8_t> deliveryDescriptor(const Satellite& sat, const Carrier& c) {
  std::vector<uint8_t> d{0x43, 11};
  unsigned f = bcd(c.frequency_khz / 10, 8);
  for (int i = 3; i >= 0; --i) d.push_back(uint8_t(f >> (8 * i)));
  put16(d, bcd(unsigned(std::abs(sat.orbital_position)), 4));
  // Roll-off up to 0.21 codes 2, up to 0.26 codes 1, and anything larger 0; these bits are set
  // only for DVB-S2.
  unsigned rolloff = c.rolloff <= 0.21 ? 2 : c.rolloff <= 0.26 ? 1 : 0;
  bool s2 = c.system == DeliverySystem::DvbS2;
  unsigned mod = c.modulation == Modulation::Psk8 ? 2 : 1;
  d.push_back(uint8_t((sat.orbital_position >= 0 ? 0x80 : 0) |
                      (c.polarisation == Polarisation::Vertical ? 0x20 : 0) | (s2 ? (rolloff << 3) | 4 : 0) | mod));
  unsigned sr = bcd(c.symbol_rate / 100, 7);
  // Seven BCD digits of symbol_rate / 100, then the FEC code in the low nibble: 27500000 with
  // "3/4" gives 275000 and the word 0x02750003.
  uint32_t word = (sr << 4) | fecCode(c);
  for (int i = 3; i >= 0; --i) d.push_back(uint8_t(word >> (8 * i)));
  return d;
}

// Splits loop entries over sections of at most 1024 bytes.
template <typename Head>
void addSplit(std::vector<Section>& out, uint16_t pid, uint8_t table_id, unsigned extension, uint32_t interval,
              const std::vector<std::vector<uint8_t>>& entries, Head head) {
  std::vector<std::vector<uint8_t>> bodies;
  std::vector<uint8_t> loop;
  auto flush = [&] { bodies.push_back(head(loop)); loop.clear(); };
  for (const auto& e : entries) {
    // Starts a new section when 12 bytes of header and CRC, the head, the loop and this entry
    // would pass 1024. Entries are never cut, and a section always takes its first entry.
    if (head(loop).size() + e.size() + 12 > 1024 && !loop.empty()) flush();
    loop.insert(loop.end(), e.begin(), e.end());
  }
  // Always runs, so an empty entry list still gives one section with an empty loop.
  flush();
  for (size_t i = 0; i < bodies.size(); ++i)
    out.push_back({pid, table_id, section(table_id, extension, unsigned(i), unsigned(bodies.size() - 1), bodies[i]),
                   interval});
}

}  // namespace

static uint16_t pmtPid(size_t index) { return uint16_t(0x100 + index); }

std::vector<Section> sectionsOf(const Scenario& scenario, int satellite, int carrier) {
  std::vector<Section> out;
  const Satellite& sat = scenario.satellites.at(size_t(satellite));
  const Carrier& c = sat.carriers.at(size_t(carrier));
  // A zero original_network_id falls back to the satellite's network_id, here and for each NIT
  // entry.
  unsigned onid = c.original_network_id ? unsigned(c.original_network_id) : unsigned(sat.network_id);
  std::vector<uint8_t> pat;
  put16(pat, 0);
  // Program 0 points at PID 0x10, where the NIT sections go.
  put16(pat, 0xE010);
  for (size_t i = 0; i < c.services.size(); ++i) {
    put16(pat, unsigned(c.services[i].service_id));
    put16(pat, 0xE000 | pmtPid(i));
  }
  out.push_back({0, 0, section(0, unsigned(c.transport_stream_id), 0, 0, pat), 25});
  for (size_t i = 0; i < c.services.size(); ++i) {
    const Service& s = c.services[i];
    // Each service gets four PIDs from 0x200. Service 2 gets 0x208 as its PCR PID and for the
    // TV-only stream, and 0x209 for the stream TV and radio share; other types list no streams.
    unsigned es = 0x200 + unsigned(i) * 4;
    std::vector<uint8_t> pmt;
    put16(pmt, 0xE000 | es);
    put16(pmt, 0xF000);
    if (s.service_type == kServiceTypeTv) {
      pmt.push_back(0x02);
      put16(pmt, 0xE000 | es);
      put16(pmt, 0xF000);
    }
    if (s.service_type == kServiceTypeTv || s.service_type == kServiceTypeRadio) {
      pmt.push_back(0x04);
      put16(pmt, 0xE000 | (es + 1));
      put16(pmt, 0xF000);
    }
    out.push_back({pmtPid(i), 2, section(2, unsigned(s.service_id), 0, 0, pmt), 25});
  }
  std::vector<std::vector<uint8_t>> services;
  for (const Service& s : c.services) {
    std::vector<uint8_t> e;
    put16(e, unsigned(s.service_id));
    e.push_back(0xFC);
    std::string name = dvbText(s.name), provider = dvbText(s.provider);
    // The descriptor length counts the type byte, both text length bytes and both texts.
    std::vector<uint8_t> d{0x48, uint8_t(3 + name.size() + provider.size()), uint8_t(s.service_type),
                           uint8_t(provider.size())};
    d.insert(d.end(), provider.begin(), provider.end());
    d.push_back(uint8_t(name.size()));
    d.insert(d.end(), name.begin(), name.end());
    put16(e, 0x8000 | unsigned(d.size()));
    e.insert(e.end(), d.begin(), d.end());
    services.push_back(e);
  }
  addSplit(out, 0x11, 0x42, unsigned(c.transport_stream_id), 50, services, [&](const std::vector<uint8_t>& loop) {
    std::vector<uint8_t> b;
    put16(b, onid);
    b.push_back(0xFF);
    b.insert(b.end(), loop.begin(), loop.end());
    return b;
  });
  std::vector<std::vector<uint8_t>> transports;
  for (const Carrier& t : sat.carriers) {
    if (!t.listed) continue;
    std::vector<uint8_t> e;
    put16(e, unsigned(t.transport_stream_id));
    put16(e, t.original_network_id ? unsigned(t.original_network_id) : unsigned(sat.network_id));
    std::vector<uint8_t> d = deliveryDescriptor(sat, t);
    put16(e, 0xF000 | unsigned(d.size()));
    e.insert(e.end(), d.begin(), d.end());
    transports.push_back(e);
  }
  std::string network = dvbText(sat.name);
  addSplit(out, 0x10, 0x40, unsigned(sat.network_id), 100, transports, [&](const std::vector<uint8_t>& loop) {
    std::vector<uint8_t> b;
    put16(b, 0xF000 | unsigned(2 + network.size()));
    b.push_back(0x40);
    b.push_back(uint8_t(network.size()));
    b.insert(b.end(), network.begin(), network.end());
    put16(b, 0xF000 | unsigned(loop.size()));
    b.insert(b.end(), loop.begin(), loop.end());
    return b;
  });
  return out;
}

// The first packet carries the unit-start bit and a zero pointer field, leaving 183 section bytes;
// later ones carry 184. A 200-byte section gives two packets, the second with 17 bytes and 167
// bytes of 0xFF. An empty section appends nothing.
void packetize(const Section& section, uint8_t& continuity, std::vector<uint8_t>& out) {
  size_t done = 0;
  bool first = true;
  while (done < section.bytes.size()) {
    uint8_t p[188];
    p[0] = 0x47;
    p[1] = uint8_t((first ? 0x40 : 0) | (section.pid >> 8));
    p[2] = uint8_t(section.pid);
    p[3] = uint8_t(0x10 | (continuity & 0x0F));
    // continuity wraps from 15 to 0 and keeps its value for the next call.
    continuity = uint8_t((continuity + 1) & 0x0F);
    size_t at = 4;
    if (first) p[at++] = 0;   // pointer field
    size_t n = std::min(section.bytes.size() - done, sizeof p - at);
    std::copy(section.bytes.begin() + long(done), section.bytes.begin() + long(done + n), p + at);
    at += n;
    std::fill(p + at, p + sizeof p, 0xFF);
    out.insert(out.end(), p, p + sizeof p);
    done += n;
    first = false;
  }
}

}  // namespace emu::tables
