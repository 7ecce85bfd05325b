// Sections into transport-stream packets, and back through libdvbpsi's packet demultiplexer.
#include <gtest/gtest.h>

#include "emulator/tables/tables.h"
#include "fixture.h"

extern "C" {
#include <dvbpsi/dvbpsi.h>
#include <dvbpsi/psi.h>
#include <dvbpsi/pat.h>
}

using namespace emu::tables;

namespace {

// A filler section of n bytes whose pattern is not all 0xFF, so the payload comparison can tell
// data from stuffing.
Section sectionOfLength(size_t n, uint16_t pid) {
  Section s;
  s.pid = pid;
  for (size_t i = 0; i < n; ++i) s.bytes.push_back(static_cast<uint8_t>(i * 7 + 1));
  return s;
}

}  // namespace

TEST(Packetize, HeaderPointerFieldContinuityAndStuffing) {
  // 183 bytes fill the first packet after the pointer field exactly; 184 need a second.
  const struct { size_t length; size_t packets; } cases[] = {{1, 1}, {183, 1}, {184, 2}, {367, 2}, {368, 3}, {1024, 6}};
  uint8_t continuity = 14;   // wraps from 15 to 0 within the run
  uint8_t expected_cc = 14;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    Section s = sectionOfLength(c.length, 0x1ABC);
    std::vector<uint8_t> out = {0xAA};   // appends, keeps what was there
    // Each case starts from where the previous one left continuity. The six cases total 15
    // packets, so the counter goes from 14 past 15 back to 0 and ends at 13.
    packetize(s, continuity, out);
    // With the one-byte pointer field, the first packet takes 183 section bytes and each later one
    // 184. So 1024 bytes need 1 + ceil(841 / 184) = 6 packets.
    ASSERT_EQ(out.size(), 1 + c.packets * kPacketSize);
    std::vector<uint8_t> payload;
    for (size_t k = 0; k < c.packets; ++k) {
      const uint8_t* p = &out[1 + k * kPacketSize];
      EXPECT_EQ(p[0], 0x47);
      EXPECT_EQ((p[1] & 0x40) != 0, k == 0) << "payload_unit_start on packet " << k;
      EXPECT_EQ(p[1] & 0x80, 0);   // no transport error
      EXPECT_EQ((p[1] & 0x1F) << 8 | p[2], 0x1ABC);
      EXPECT_EQ(p[3] & 0xF0, 0x10);   // not scrambled, payload only
      EXPECT_EQ(p[3] & 0x0F, expected_cc);
      expected_cc = (expected_cc + 1) & 0x0F;
      size_t at = 4;
      if (k == 0) {
        EXPECT_EQ(p[at], 0) << "pointer field";
        ++at;
      }
      payload.insert(payload.end(), p + at, p + kPacketSize);
    }
    ASSERT_GE(payload.size(), c.length);
    EXPECT_TRUE(std::equal(s.bytes.begin(), s.bytes.end(), payload.begin()));
    // Whatever follows the section in its last packet must be 0xFF.
    for (size_t i = c.length; i < payload.size(); ++i) ASSERT_EQ(payload[i], 0xFF) << "stuffing at " << i;
    // packetize must leave the caller's counter at the value for the next packet.
    EXPECT_EQ(continuity, expected_cc);
  }
}

namespace {
struct Received {
  int pats = 0;
  int programs = 0;
  uint16_t tsid = 0;
};
// Runs once per completed PAT. The callback owns the table and frees it.
void onPat(void* data, dvbpsi_pat_t* pat) {
  auto* r = static_cast<Received*>(data);
  ++r->pats;
  r->tsid = pat->i_ts_id;
  for (dvbpsi_pat_program_t* p = pat->p_first_program; p; p = p->p_next) ++r->programs;
  dvbpsi_pat_delete(pat);
}
}  // namespace

TEST(Packetize, AMultiSectionPatReassemblesInADemultiplexer) {
  emu::Scenario scenario = tabletest::fixtureScenario();
  const emu::Carrier& big = scenario.satellites[0].carriers[tabletest::kBig];
  std::vector<uint8_t> ts;
  uint8_t cc = 0;
  int sections = 0;
  // Only the PAT's sections go into the stream, all on one continuity counter.
  for (const Section& s : sectionsOf(scenario, 0, tabletest::kBig))
    if (s.pid == kPatPid) {
      packetize(s, cc, ts);
      ++sections;
    }
  ASSERT_EQ(sections, 2);
  Received r;
  dvbpsi_t* h = dvbpsi_new(nullptr, DVBPSI_MSG_NONE);
  ASSERT_TRUE(dvbpsi_pat_attach(h, onPat, &r));
  // onPat fires only once both sections are in, so r.pats counts whole tables, not sections.
  for (size_t at = 0; at < ts.size(); at += kPacketSize) dvbpsi_packet_push(h, &ts[at]);
  dvbpsi_pat_detach(h);
  dvbpsi_delete(h);
  EXPECT_EQ(r.pats, 1);
  EXPECT_EQ(r.tsid, big.transport_stream_id);
  EXPECT_EQ(r.programs, 301);   // the services and the NIT's program 0
}
