/*
 * Splits one section into 188-byte transport-stream packets appended to out, each with the sync
 * byte, pid and next continuity count; only the first sets payload_unit_start and carries a
 * pointer field.
 */
#include "emulator/tables/tables.h"

#include <algorithm>

namespace emu::tables {

void packetize(const Section& section, uint8_t& continuity, std::vector<uint8_t>& out) {
  size_t at = 0;
  bool first = true;
  do {
    size_t start = out.size();
    out.resize(start + kPacketSize, 0xFF);
    uint8_t* p = &out[start];
    p[0] = 0x47;
    p[1] = static_cast<uint8_t>((first ? 0x40 : 0x00) | (section.pid >> 8 & 0x1F));
    p[2] = static_cast<uint8_t>(section.pid & 0xFF);
    p[3] = static_cast<uint8_t>(0x10 | (continuity & 0x0F));   // payload only
    continuity = static_cast<uint8_t>((continuity + 1) & 0x0F);
    size_t pos = 4;
    if (first) p[pos++] = 0;   // pointer field: the section starts right after it
    // A 300-byte section fills 183 bytes after the pointer field, then 117 in a second packet
    // whose tail stays 0xFF.
    size_t n = std::min(kPacketSize - pos, section.bytes.size() - at);
    std::copy(section.bytes.begin() + static_cast<std::ptrdiff_t>(at),
              section.bytes.begin() + static_cast<std::ptrdiff_t>(at + n), p + pos);
    at += n;
    first = false;
  } while (at < section.bytes.size());
}

}  // namespace emu::tables
