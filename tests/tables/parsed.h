// A carrier's sections read back the way a DVB program reads them: libdvbv5's own table parsers
// and its CRC-32 on a little-endian host; on a big-endian one libdvbpsi's decoders, since
// libdvbv5 1.22 lays out its table headers with bitfields for little-endian hosts only and
// misreads every section there.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "emulator/tables/tables.h"

namespace tabletest {

struct ParsedService {
  int service_id = 0, service_type = -1;
  std::string name, provider;     // as libdvbv5 gives them: UTF-8
  int pmt_pid = 0;                // from the PAT
  int video_pid = 0, audio_pid = 0, pcr_pid = 0;   // from its PMT
};

struct ParsedTransport {
  int transport_stream_id = 0, original_network_id = 0;
  bool has_delivery = false;
  uint32_t frequency_khz = 0;     // libdvbv5's decoding of the BCD fields
  int orbit = 0;                  // BCD decoded, tenths of a degree
  bool east = false;
  int polarisation = -1, rolloff = -1, modulation_system = -1, modulation_type = -1, fec = -1;
  uint32_t symbol_rate = 0;
};

struct Parsed {
  std::vector<std::string> problems;              // empty when every section is sound
  int pat_tsid = -1, sdt_tsid = -1, sdt_onid = -1, nit_network_id = -1;
  std::string network_name;
  std::map<int, ParsedService> services;          // by service id, PAT, PMT and SDT merged
  std::vector<ParsedTransport> transports;        // NIT's loop, in order
  std::map<std::pair<int, int>, int> section_count;   // (pid, table_id) -> sections
  bool nit_program_in_pat = false;                // program 0 points at 0x0010
};

enum class Reader { Libdvbv5, Libdvbpsi };
constexpr bool kBigEndianHost = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;
constexpr Reader kHostReader = kBigEndianHost ? Reader::Libdvbpsi : Reader::Libdvbv5;

// Checks every section (CRC, section_number ≤ last, one whole section, pid fits the table) and
// parses the tables with `reader`.
Parsed parse(const std::vector<emu::tables::Section>& sections, Reader reader = kHostReader);

// CRC-32/MPEG-2 over a whole section, its CRC included: 0 when it is right.
uint32_t crcResidue(const std::vector<uint8_t>& section);

// The readers behind parse(), after its checks: they add what they read and what they refuse.
void readWithLibdvbv5(const std::vector<emu::tables::Section>& sections, Parsed& out);
void readWithLibdvbpsi(const std::vector<emu::tables::Section>& sections, Parsed& out);

}  // namespace tabletest
