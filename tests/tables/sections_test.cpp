// Sections generated for the fixture and read back with libdvbv5's own parsers (libdvbpsi's on a big-endian host).
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "emulator/scenario/service_pids.h"
#include "emulator/tables/delivery.h"
#include "emulator/tables/tables.h"
#include "fixture.h"
#include "parsed.h"

using namespace emu::tables;
using namespace tabletest;

namespace {

// Every test gets a fresh scenario. parsedCarrier reads carrier c of satellite 0 with the host's
// reader.
class FixtureTables : public ::testing::Test {
protected:
  emu::Scenario scenario = fixtureScenario();
  const emu::Satellite& sat() const { return scenario.satellites[0]; }
  Parsed parsedCarrier(int c) const { return parse(sectionsOf(scenario, 0, c)); }
};

// Each collected problem becomes its own failure, so one test can report several.
void expectSound(const Parsed& p) {
  for (const std::string& problem : p.problems) ADD_FAILURE() << problem;
}

}  // namespace

TEST_F(FixtureTables, EveryServiceWithNameProviderIdTypeAndPids) {
  // kEmpty has no services and kQuietFeed no sections, so both are left out.
  for (int ci : {kPlain, kWide, kBig, kFeed}) {
    SCOPED_TRACE("carrier " + std::to_string(ci));
    const emu::Carrier& c = sat().carriers[static_cast<size_t>(ci)];
    Parsed p = parsedCarrier(ci);
    expectSound(p);
    EXPECT_EQ(p.pat_tsid, c.transport_stream_id);
    EXPECT_EQ(p.sdt_tsid, c.transport_stream_id);
    EXPECT_EQ(p.sdt_onid, c.original_network_id);
    // Program 0 of the PAT must point at the NIT's pid.
    EXPECT_TRUE(p.nit_program_in_pat);
    // The map merges PAT, PMT and SDT by id, so a stray id in any one table makes it bigger than
    // the carrier's list.
    ASSERT_EQ(p.services.size(), c.services.size());
    // Indexed like c.services, one entry per service in carrier order.
    std::vector<emu::ServicePids> pids = emu::servicePids(c);
    for (size_t i = 0; i < c.services.size(); ++i) {
      const emu::Service& s = c.services[i];
      auto it = p.services.find(s.service_id);
      ASSERT_NE(it, p.services.end()) << s.name;
      const ParsedService& got = it->second;
      EXPECT_EQ(got.name, s.name);
      EXPECT_EQ(got.provider, s.provider);
      EXPECT_EQ(got.service_type, s.service_type) << s.name;
      EXPECT_EQ(got.pmt_pid, pids[i].pmt) << s.name;
      EXPECT_EQ(got.video_pid, pids[i].video) << s.name;
      EXPECT_EQ(got.audio_pid, pids[i].audio) << s.name;
      // The PCR is expected on the video pid, else on the audio pid, else on 0x1FFF for a service
      // with neither.
      EXPECT_EQ(got.pcr_pid, pids[i].video ? pids[i].video : pids[i].audio ? pids[i].audio : 0x1FFF) << s.name;
    }
  }
}

TEST_F(FixtureTables, ListedPidsAreTheOnesOnTheAir) {
  Parsed p = parsedCarrier(kPlain);
  const ParsedService& erste = p.services.at(28106);
  EXPECT_EQ(erste.pmt_pid, 100);
  EXPECT_EQ(erste.video_pid, 101);
  EXPECT_EQ(erste.audio_pid, 102);
  // made-up ones stay clear of them and of the tables' PIDs
  std::set<int> pids;
  for (const auto& [sid, s] : p.services)
    for (int pid : {s.pmt_pid, s.video_pid, s.audio_pid})
      if (pid) {
        EXPECT_GE(pid, 0x20) << s.name;
        EXPECT_LE(pid, 0x1FFE) << s.name;
        EXPECT_TRUE(pids.insert(pid).second) << s.name << " shares pid " << pid;
      }
}

TEST_F(FixtureTables, NitListsEveryListedTransponderAndTheCurrentOne) {
  // Two listed carriers and kFeed, which is unlisted yet must still list itself.
  for (int ci : {kPlain, kEmpty, kFeed}) {
    SCOPED_TRACE("carrier " + std::to_string(ci));
    Parsed p = parsedCarrier(ci);
    expectSound(p);
    EXPECT_EQ(p.nit_network_id, 0x55);
    EXPECT_EQ(p.network_name, "Fixture 5.0W");
    std::vector<const emu::Carrier*> expected;
    for (const emu::Carrier& c : sat().carriers)
      if (c.listed || &c == &sat().carriers[static_cast<size_t>(ci)]) expected.push_back(&c);
    ASSERT_EQ(p.transports.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      const emu::Carrier& c = *expected[i];
      const ParsedTransport& t = p.transports[i];
      SCOPED_TRACE(std::to_string(c.frequency_khz));
      EXPECT_EQ(t.transport_stream_id, c.transport_stream_id);
      EXPECT_EQ(t.original_network_id, c.original_network_id);
      ASSERT_TRUE(t.has_delivery);
      // The descriptor holds 10 kHz steps, so values round to the nearest step. For example,
      // (10714255 + 5) / 10 * 10 = 10714260.
      EXPECT_EQ(t.frequency_khz, (c.frequency_khz + 5) / 10 * 10);
      EXPECT_EQ(t.symbol_rate, (c.symbol_rate + 50) / 100 * 100);
      // The satellite's -50 reads back as orbit 50 with the east flag clear.
      EXPECT_EQ(t.orbit, 50);
      EXPECT_FALSE(t.east);
      // The expected codes: polarisation 1 for vertical and 0 otherwise, modulation_system 1 for
      // DVB-S2, and modulation_type 2 for 8PSK and 1 otherwise.
      EXPECT_EQ(t.polarisation, c.polarisation == emu::Polarisation::Vertical ? 1 : 0);
      EXPECT_EQ(t.modulation_system, c.system == emu::DeliverySystem::DvbS2 ? 1 : 0);
      EXPECT_EQ(t.modulation_type, c.modulation == emu::Modulation::Psk8 ? 2 : 1);
      EXPECT_EQ(t.fec, fecInnerCode(fecTextOf(c)));
    }
  }
  const Parsed plain = parsedCarrier(kPlain);
  // Carriers 0 to 3 are all listed, so kWide is also the wide carrier's index in the NIT's loop.
  const ParsedTransport& wide = plain.transports[kWide];
  EXPECT_EQ(wide.rolloff, 2);   // 0.20
  EXPECT_EQ(wide.fec, 9);       // 9/10
  EXPECT_EQ(wide.symbol_rate, 45000000u);
}

TEST_F(FixtureTables, CarrierWithNothingCarriesNothing) {
  // Unlisted and without services, this carrier gets no sections at all.
  EXPECT_TRUE(sectionsOf(scenario, 0, kQuietFeed).empty());
  Parsed listedEmpty = parsedCarrier(kEmpty);   // a listed transponder without services still has its tables
  expectSound(listedEmpty);
  EXPECT_TRUE(listedEmpty.services.empty());
  EXPECT_EQ((listedEmpty.section_count[{kPatPid, kPatTableId}]), 1);
  EXPECT_EQ((listedEmpty.section_count[{kSdtPid, kSdtActualTableId}]), 1);
  EXPECT_EQ((listedEmpty.section_count[{kNitPid, kNitActualTableId}]), 1);
  // A satellite or carrier index that is negative or one past the end gives no sections.
  for (auto [sat, car] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 6}}) EXPECT_TRUE(sectionsOf(scenario, sat, car).empty());
}

TEST_F(FixtureTables, BigTransponderSplitsIntoNumberedSections) {
  std::vector<Section> sections = sectionsOf(scenario, 0, kBig);
  Parsed p = parse(sections);
  expectSound(p);   // each within 1024 bytes, numbered 0..last once, CRC right
  EXPECT_EQ(p.services.size(), 300u);
  EXPECT_EQ((p.section_count[{kPatPid, kPatTableId}]), 2);   // 301 programs, 253 a section
  int sdt = p.section_count[{kSdtPid, kSdtActualTableId}];
  EXPECT_GE(sdt, 10);   // ~90 bytes a service
  for (const Section& s : sections)
    if (s.table_id == kSdtActualTableId || s.table_id == kPatTableId) {
      int n = p.section_count[{s.pid, s.table_id}];
      // Every section of a table carries last_section_number equal to its count minus one, for
      // example 1 for both PAT sections.
      EXPECT_EQ(s.bytes[7], n - 1);
      // A table's repetition interval must leave room for all its sections kSectionGapMs apart, so
      // the two PAT sections need at least 2 × kSectionGapMs.
      EXPECT_GE(s.interval_ms, static_cast<uint32_t>(n) * kSectionGapMs);
    }
}

TEST_F(FixtureTables, IntervalsWithinTheRecommendedMaxima) {
  for (const Section& s : sectionsOf(scenario, 0, kPlain)) {
    // The limits are 100 ms for PAT and PMT, 2 s for the SDT actual, and 10 s for the rest, the
    // NIT here.
    uint32_t most = s.table_id == kPatTableId || s.table_id == kPmtTableId ? 100 : s.table_id == kSdtActualTableId ? 2000 : 10000;
    EXPECT_LE(s.interval_ms, most) << int(s.table_id);
    // Every table must also be at least one section gap apart.
    EXPECT_GE(s.interval_ms, kSectionGapMs) << int(s.table_id);
  }
}

// Sections from a scenario with cleared ids must match, byte for byte, those from the same
// scenario after completeIds.
TEST_F(FixtureTables, IdsMissingInAScenarioMadeInCodeAreTheLoadersOnes) {
  emu::Scenario raw = fixtureScenario();
  for (emu::Carrier& c : raw.satellites[0].carriers) {
    // Every id is cleared except Das Erste's service_id, which stays as given.
    c.transport_stream_id = c.original_network_id = 0;
    for (emu::Service& s : c.services)
      if (s.service_id != 28106) s.service_id = 0;
  }
  emu::Scenario completed = raw;
  completeIds(completed);
  for (int ci = 0; ci < 6; ++ci) {
    std::vector<Section> a = sectionsOf(raw, 0, ci), b = sectionsOf(completed, 0, ci);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].bytes, b[i].bytes);
  }
}

TEST_F(FixtureTables, LongNamesAreCutToFitTheDescriptor) {
  emu::Scenario s = fixtureScenario();
  emu::Service& svc = s.satellites[0].carriers[kWide].services[0];
  // Both names are well past what fits. The provider comes back as 84 bytes and the name as the
  // 168 left, 252 in all.
  svc.name = std::string(300, 'N');
  svc.provider = std::string(200, 'P');
  Parsed p = parse(sectionsOf(s, 0, kWide));
  expectSound(p);
  const ParsedService& got = p.services.at(svc.service_id);
  EXPECT_EQ(got.provider, std::string(84, 'P'));
  EXPECT_EQ(got.name, std::string(252 - 84, 'N'));
}

// The big-endian reader is only as good as its agreement with libdvbv5 where libdvbv5 works.
TEST_F(FixtureTables, LibdvbpsiReadsWhatLibdvbv5Reads) {
  if (kBigEndianHost) GTEST_SKIP() << "libdvbv5 1.22 misreads table headers on a big-endian host: nothing to compare with";
  for (int ci = 0; ci < static_cast<int>(sat().carriers.size()); ++ci) {
    SCOPED_TRACE("carrier " + std::to_string(ci));
    std::vector<Section> sections = sectionsOf(scenario, 0, ci);
    // Both readers get the same sections for all six carriers, the empty ones included, and must
    // agree field by field.
    Parsed v5 = parse(sections, Reader::Libdvbv5), psi = parse(sections, Reader::Libdvbpsi);
    expectSound(v5);
    expectSound(psi);
    EXPECT_EQ(psi.pat_tsid, v5.pat_tsid);
    EXPECT_EQ(psi.sdt_tsid, v5.sdt_tsid);
    EXPECT_EQ(psi.sdt_onid, v5.sdt_onid);
    EXPECT_EQ(psi.nit_network_id, v5.nit_network_id);
    EXPECT_EQ(psi.network_name, v5.network_name);
    EXPECT_EQ(psi.nit_program_in_pat, v5.nit_program_in_pat);
    ASSERT_EQ(psi.services.size(), v5.services.size());
    for (const auto& [sid, a] : v5.services) {
      // If psi lacked sid, operator[] would add a default entry, and the comparisons below would
      // then fail.
      const ParsedService& b = psi.services[sid];
      SCOPED_TRACE(a.name);
      EXPECT_EQ(std::tie(b.service_id, b.service_type, b.name, b.provider),
                std::tie(a.service_id, a.service_type, a.name, a.provider));
      EXPECT_EQ(std::tie(b.pmt_pid, b.video_pid, b.audio_pid, b.pcr_pid), std::tie(a.pmt_pid, a.video_pid, a.audio_pid, a.pcr_pid));
    }
    ASSERT_EQ(psi.transports.size(), v5.transports.size());
    for (size_t i = 0; i < v5.transports.size(); ++i) {
      const ParsedTransport &a = v5.transports[i], &b = psi.transports[i];
      EXPECT_EQ(std::tie(b.transport_stream_id, b.original_network_id, b.has_delivery, b.frequency_khz, b.orbit, b.east),
                std::tie(a.transport_stream_id, a.original_network_id, a.has_delivery, a.frequency_khz, a.orbit, a.east)) << i;
      EXPECT_EQ(std::tie(b.polarisation, b.rolloff, b.modulation_system, b.modulation_type, b.fec, b.symbol_rate),
                std::tie(a.polarisation, a.rolloff, a.modulation_system, a.modulation_type, a.fec, a.symbol_rate)) << i;
    }
  }
}
