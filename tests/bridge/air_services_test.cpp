// The one parser of the service scan: the sections an emulated transponder carries, read back
// into services, equal the scenario's; what the tables lack or garble is passed over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulator/bridge/air_services.h"
#include "emulator/scenario/loader.h"
#include "emulator/tables/tables.h"

namespace b = emu::bridge;
using emu::tables::Section;

namespace {

// Sets only the four fields that expectServices compares; every other field of the service keeps
// its default.
emu::Service service(const std::string& name, const std::string& provider, int type, int sid) {
  emu::Service s;
  s.name = name;
  s.provider = provider;
  s.service_type = type;
  s.service_id = sid;
  return s;
}

// Every carrier gets 27.5 MS/s and code rate 3, so the cases differ only in frequency,
// polarisation, transport stream id and services; the MHz argument is scaled to kHz, e.g. 10714
// becomes 10714000.
emu::Carrier carrier(uint32_t mhz, emu::Polarisation pol, int tsid, std::vector<emu::Service> services) {
  emu::Carrier c;
  c.frequency_khz = mhz * 1000;
  c.polarisation = pol;
  c.symbol_rate = 27500000;
  c.fec = 3;
  c.transport_stream_id = tsid;
  c.services = std::move(services);
  return c;
}

// These index sat.carriers below in the order of its initialiser list; kCount equals the seven
// carriers listed there.
enum Carriers { kLatin, kScripts, kMixed, kBig, kEmpty, kLagging, kQuietFeed, kCount };

// 5.0°W: names in Latin-1 and five other scripts, one in no single table (sent as UTF-8), a
// carrier of several SDT sections, a listed one without services, and a carrier whose SDT lags
// its PAT (the same transport stream with one service fewer), and an unlisted feed with nothing.
emu::Scenario scenario() {
  using emu::Polarisation;
  // -50 is the 5.0°W that the name and the comment above give.
  emu::Satellite sat;
  sat.orbital_position = -50;
  sat.name = "Prova 5.0W";
  sat.network_id = 0x55;
  // 120 radio services whose long names push the SDT of kBig past two sections, which the first
  // test checks.
  std::vector<emu::Service> big;
  for (int i = 0; i < 120; ++i)
    big.push_back(service("Radio " + std::to_string(i) + " with a name long enough to fill sections", "Many",
                          emu::kServiceTypeRadio, 5000 + i));
  sat.carriers = {
      carrier(10714, Polarisation::Horizontal, 1101,
              {service("Süddeutsche Welle", "Bayerischer Rundfunk", emu::kServiceTypeRadio, 28106),
               service("Das Erste", "ARD", emu::kServiceTypeTv, 28107), service("EPG", "", emu::kServiceTypeData, 28108)}),
      carrier(10758, Polarisation::Vertical, 1102,
              {service("Первый канал", "Россия", emu::kServiceTypeTv, 301), service("ΕΡΤ World", "ΕΡΤ", 0x19, 302),
               service("TVP Łódź", "TVP", emu::kServiceTypeTv, 303), service("中文台", "€ Media", 0x1F, 304)}),
      carrier(10788, Polarisation::Horizontal, 1103, {service("Süd Я", "", emu::kServiceTypeRadio, 401)}),
      carrier(11000, Polarisation::Vertical, 1104, big),
      carrier(11200, Polarisation::Horizontal, 1105, {}),
      carrier(11300, Polarisation::Vertical, 1106,
              {service("Uno", "P", 1, 601), service("Due", "P", 2, 602), service("Tre", "P", 1, 603)}),
      carrier(11500, Polarisation::Horizontal, 0, {}),
  };
  // Marked unlisted after the list is built, so this index must keep matching the enum.
  sat.carriers[kQuietFeed].listed = false;
  emu::Scenario s;
  s.satellites.push_back(sat);
  // Runs once every carrier is in place; expectServices compares original_network_id, which the
  // carrier helper never sets.
  emu::completeIds(s);
  return s;
}

// Keeps the sections of one table in their original order.
std::vector<Section> only(const std::vector<Section>& all, uint8_t table_id) {
  std::vector<Section> out;
  for (const Section& s : all)
    if (s.table_id == table_id) out.push_back(s);
  return out;
}

// The complement of only, with order kept, used to drop one table from a transponder.
std::vector<Section> without(const std::vector<Section>& all, uint8_t table_id) {
  std::vector<Section> out;
  for (const Section& s : all)
    if (s.table_id != table_id) out.push_back(s);
  return out;
}

// Compares by index, so the parser must give services in the scenario's order; the ASSERT on size
// ends the test before the loop could index past the parsed list.
void expectServices(const b::AirTables& t, const emu::Carrier& c) {
  EXPECT_TRUE(t.problem.empty()) << t.problem;
  EXPECT_EQ(t.transport_stream_id, c.transport_stream_id);
  EXPECT_EQ(t.original_network_id, c.original_network_id);
  ASSERT_EQ(t.services.size(), c.services.size());
  for (size_t i = 0; i < c.services.size(); ++i) {
    SCOPED_TRACE(c.services[i].name);
    EXPECT_EQ(t.services[i].service_id, c.services[i].service_id);
    EXPECT_EQ(t.services[i].service_type, c.services[i].service_type);
    EXPECT_EQ(t.services[i].name, c.services[i].name);
    EXPECT_EQ(t.services[i].provider, c.services[i].provider);
  }
}

class AirServices : public ::testing::Test {
protected:
  // GTEST_SKIP in SetUp also skips the test body, so on a host where sections are not read here no
  // test runs its checks.
  void SetUp() override {
    // The choice is the host's byte order; where the parser cannot read, the emulated box's scan
    // reports the lists directly and there is nothing more to check here.
    EXPECT_EQ(b::sectionsReadHere(), __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
    if (!b::sectionsReadHere()) GTEST_SKIP() << "libdvbv5 misreads sections on a big-endian host";
  }
  // Sections of satellite 0, the only satellite in this scenario.
  std::vector<Section> sections(int carrier) const { return emu::tables::sectionsOf(scenario_, 0, carrier); }
  const emu::Carrier& listed(int carrier) const { return scenario_.satellites[0].carriers[carrier]; }
  // gtest builds a new fixture for each test, so a test that edits this copy leaves the others
  // untouched.
  emu::Scenario scenario_ = scenario();
};

}  // namespace

TEST_F(AirServices, AnEmulatedTransponderReadsBackAsTheScenarioHoldsIt) {
  // kLagging and kQuietFeed are left out here because each has its own test below.
  for (int c : {kLatin, kScripts, kMixed, kBig, kEmpty}) {
    SCOPED_TRACE("carrier " + std::to_string(c));
    std::vector<Section> s = sections(c);
    b::AirTables t = b::servicesOfSections(s);
    EXPECT_TRUE(t.pat);
    EXPECT_TRUE(t.sdt);
    EXPECT_TRUE(t.nit);
    expectServices(t, listed(c));
  }
  // More than two SDT sections shows the parser joined a table spread over several sections
  // instead of reading only its first.
  EXPECT_GT(only(sections(kBig), emu::tables::kSdtActualTableId).size(), 2u);   // the big one spans sections
}

TEST_F(AirServices, AServiceOnlyInThePatComesAfterTheSdtsWithoutNameOrType) {
  // The SDT of the same transport stream as it was before its third service began.
  emu::Scenario before = scenario_;
  // Dropping the third service (Tre, 603) leaves an SDT that names only Uno and Due, while the PAT
  // taken below lists all three.
  before.satellites[0].carriers[kLagging].services.pop_back();
  // The PAT comes from the current carrier and the SDT sections from the older copy, appended
  // after the PAT.
  std::vector<Section> s = only(sections(kLagging), emu::tables::kPatTableId);
  for (const Section& sdt : only(emu::tables::sectionsOf(before, 0, kLagging), emu::tables::kSdtActualTableId))
    s.push_back(sdt);
  b::AirTables t = b::servicesOfSections(s);
  emu::Carrier want = listed(kLagging);
  // The service known only to the PAT comes last, with an empty name and provider and type 0; the
  // other two read back as listed.
  want.services.back().name.clear();
  want.services.back().provider.clear();
  want.services.back().service_type = 0;
  expectServices(t, want);
}

TEST_F(AirServices, WithoutTheSdtTheNitNamesTheNetworkAndTheServicesHaveOnlyIds) {
  // The problem text is set, but the PAT still gives every service id in order.
  b::AirTables t = b::servicesOfSections(without(sections(kScripts), emu::tables::kSdtActualTableId));
  EXPECT_TRUE(t.pat);
  EXPECT_FALSE(t.sdt);
  EXPECT_EQ(t.problem, "no SDT: services without names");
  EXPECT_EQ(t.transport_stream_id, listed(kScripts).transport_stream_id);
  EXPECT_EQ(t.original_network_id, listed(kScripts).original_network_id);
  ASSERT_EQ(t.services.size(), listed(kScripts).services.size());
  for (size_t i = 0; i < t.services.size(); ++i) {
    EXPECT_EQ(t.services[i].service_id, listed(kScripts).services[i].service_id);
    EXPECT_TRUE(t.services[i].name.empty());
  }
  // Without the NIT too, the network stays unknown.
  t = b::servicesOfSections(only(sections(kScripts), emu::tables::kPatTableId));
  EXPECT_EQ(t.original_network_id, -1);
}

TEST_F(AirServices, SectionsThatAreNotWholeOrOffTheirPidArePassedOver) {
  struct Case {
    const char* what;
    void (*spoil)(Section&);
  };
  // Each spoiler is applied to every SDT section of kLatin: a changed bit or byte no longer
  // matches the CRC, a length change breaks the section's own length, and a changed pid puts a
  // whole SDT where it is not looked for.
  const Case cases[] = {
      {"a CRC_32 bit flipped", [](Section& s) { s.bytes.back() ^= 0x01; }},
      {"a payload byte changed", [](Section& s) { s.bytes[10] ^= 0x40; }},
      {"cut short", [](Section& s) { s.bytes.resize(s.bytes.size() - 5); }},
      {"a byte too many", [](Section& s) { s.bytes.push_back(0xFF); }},
      {"shorter than a header", [](Section& s) { s.bytes.resize(5); }},
      {"on the NIT's pid", [](Section& s) { s.pid = emu::tables::kNitPid; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Section> s = sections(kLatin);
    for (Section& section : s)
      if (section.table_id == emu::tables::kSdtActualTableId) c.spoil(section);
    b::AirTables t = b::servicesOfSections(s);
    EXPECT_TRUE(t.pat);
    EXPECT_FALSE(t.sdt);
    ASSERT_EQ(t.services.size(), listed(kLatin).services.size());
    // One nameless service is enough to show the whole SDT was dropped and the PAT alone gave the
    // list.
    EXPECT_TRUE(t.services[0].name.empty());
  }
}

TEST_F(AirServices, NothingOnTheAirIsNoServicesAndSaysSo) {
  // The unlisted feed yields no sections, which is why the parser is fed an empty list here.
  EXPECT_TRUE(sections(kQuietFeed).empty());
  b::AirTables t = b::servicesOfSections({});
  EXPECT_TRUE(t.services.empty());
  EXPECT_EQ(t.problem, "neither PAT nor SDT came");
  // -1 marks the transport stream id as unknown, as it does for the network id above.
  EXPECT_EQ(t.transport_stream_id, -1);
}

TEST_F(AirServices, EveryTransponderOfTheBuiltInScenarioReadsBackInItsListsOrder) {
  emu::Scenario builtin = emu::loadScenario(emu::builtinScenarioPath());
  int carriers = 0;
  for (size_t si = 0; si < builtin.satellites.size(); ++si) {
    const emu::Satellite& sat = builtin.satellites[si];
    for (size_t ci = 0; ci < sat.carriers.size(); ++ci) {
      const emu::Carrier& c = sat.carriers[ci];
      // Carriers without services are skipped; a listed carrier with none is covered by kEmpty
      // above.
      if (c.services.empty()) continue;
      SCOPED_TRACE(sat.name + " " + std::to_string(c.frequency_khz) + " " + emu::polarisationLetter(c.polarisation));
      expectServices(b::servicesOfSections(emu::tables::sectionsOf(builtin, static_cast<int>(si), static_cast<int>(ci))), c);
      ++carriers;
    }
  }
  // More than 100 keeps the test from passing on a scenario with almost no carriers that carry
  // services.
  EXPECT_GT(carriers, 100);
}
