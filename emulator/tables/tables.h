// The tables every locked transponder carries: PAT, a PMT per service, SDT actual and NIT actual,
// made from the scenario with libdvbpsi, and their transport-stream packets for dvr0.
#pragma once
#include <cstdint>
#include <vector>

#include "emulator/scenario/scenario.h"

namespace emu::tables {

struct Section {
  uint16_t pid = 0;              // 0x0000 PAT, 0x0010 NIT, 0x0011 SDT, PMT pids from the lists or made up
  uint8_t table_id = 0;
  std::vector<uint8_t> bytes;    // one whole section, CRC_32 included
  uint32_t interval_ms = 0;      // how often it repeats on the air
};

constexpr uint16_t kPatPid = 0x0000;
constexpr uint16_t kNitPid = 0x0010;
constexpr uint16_t kSdtPid = 0x0011;
constexpr uint8_t kPatTableId = 0x00;
constexpr uint8_t kPmtTableId = 0x02;
constexpr uint8_t kNitActualTableId = 0x40;
constexpr uint8_t kSdtActualTableId = 0x42;

// Repetition, well inside ETSI TR 101 211's maxima (PAT/PMT 100 ms as MPEG asks of a tuner-friendly
// multiplex; SDT actual 2 s; NIT 10 s) so a whole-satellite scan stays short. Sections of one table
// go out at least 25 ms apart, the TR's minimum, so a long table repeats less often than this.
constexpr uint32_t kPatIntervalMs = 100;
constexpr uint32_t kPmtIntervalMs = 100;
constexpr uint32_t kSdtIntervalMs = 200;
constexpr uint32_t kNitIntervalMs = 200;
constexpr uint32_t kSectionGapMs = 25;

// Every section scenario carrier `carrier` of satellite `satellite` carries (indices into
// Scenario::satellites and Satellite::carriers): PAT, one PMT per service, SDT actual, NIT actual
// (every listed transponder of that satellite, and this one, with its satellite delivery
// descriptor). Empty for a carrier with no services and no list entry, and for indices out of range.
std::vector<Section> sectionsOf(const Scenario& scenario, int satellite, int carrier);

// Wraps one section into 188-byte transport-stream packets on its pid, advancing `continuity`
// (the pid's 4-bit continuity counter, the next value to use). The first packet starts the
// section after a zero pointer field; the last is filled up with 0xFF.
void packetize(const Section& section, uint8_t& continuity, std::vector<uint8_t>& out);

constexpr size_t kPacketSize = 188;

}  // namespace emu::tables
