// Names as ETSI EN 300 468 Annex A codes them, from the scenario's UTF-8.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace emu::tables {

// Plain ASCII goes as it is (the default table agrees with ASCII there). Any other name gets the
// first table of Annex A that holds all of it, with its selector: ISO/IEC 8859-1 (0x10 0x00 0x01),
// then 8859-15, -2, -5 (0x01), -7 (0x03), ... GB2312, KS C 5601, Big5; UTF-8 (0x15) only when no
// single table does. Latin-1 is mapped here; the other tables come from the C library's iconv,
// and one it has no converter for is passed over. Bytes that are not UTF-8 are taken for
// Latin-1. Control characters become spaces. The result is at most `max_bytes` long, cut at a
// whole character.
std::vector<uint8_t> dvbText(const std::string& utf8, size_t max_bytes = 255);

}  // namespace emu::tables
