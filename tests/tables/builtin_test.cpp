// Every transponder of the built-in scenario, read back with libdvbv5: services and the NIT
// against what the scenario holds.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "emulator/scenario/loader.h"
#include "emulator/tables/tables.h"
#include "parsed.h"

using namespace emu::tables;
using namespace tabletest;

TEST(BuiltinTables, EveryTransponderCarriesItsServicesAndTheWholeSatellitesNit) {
  emu::Scenario scenario = emu::loadScenario(emu::builtinScenarioPath());
  int carriers = 0, services = 0;
  for (size_t si = 0; si < scenario.satellites.size(); ++si) {
    const emu::Satellite& sat = scenario.satellites[si];
    // Frequencies are rounded to the nearest 10 kHz and symbol rates to the nearest 100 S/s, the
    // units of the delivery descriptor: 11836004 kHz becomes 1183600.
    std::set<std::tuple<int, uint32_t, int, uint32_t>> listed;   // tsid, kHz/10, pol, S/s/100
    for (const emu::Carrier& c : sat.carriers)
      if (c.listed) listed.insert({c.transport_stream_id, (c.frequency_khz + 5) / 10, static_cast<int>(c.polarisation),
                                   (c.symbol_rate + 50) / 100});
    for (size_t ci = 0; ci < sat.carriers.size(); ++ci) {
      const emu::Carrier& c = sat.carriers[ci];
      SCOPED_TRACE(sat.name + " " + std::to_string(c.frequency_khz) + " " + emu::polarisationLetter(c.polarisation));
      std::vector<Section> sections = sectionsOf(scenario, static_cast<int>(si), static_cast<int>(ci));
      // A carrier that is neither in the NIT nor carrying services must produce no sections at
      // all.
      if (!c.listed && c.services.empty()) {
        EXPECT_TRUE(sections.empty());
        continue;
      }
      Parsed p = parse(sections);
      for (const std::string& problem : p.problems) ADD_FAILURE() << problem;
      ++carriers;
      EXPECT_EQ(p.sdt_tsid, c.transport_stream_id);
      EXPECT_EQ(p.sdt_onid, c.original_network_id);
      std::set<int> ids;
      for (const emu::Service& s : c.services) {
        // Duplicate service ids in the scenario stop the test here, because the parsed map keyed
        // by service id would hide the second one.
        ASSERT_TRUE(ids.insert(s.service_id).second) << "service id twice on a carrier: " << s.service_id;
        auto it = p.services.find(s.service_id);
        ASSERT_NE(it, p.services.end()) << s.name;
        EXPECT_EQ(it->second.name, s.name);
        EXPECT_EQ(it->second.provider, s.provider);
        EXPECT_EQ(it->second.service_type, s.service_type);
        EXPECT_NE(it->second.pmt_pid, 0) << s.name;
        ++services;
      }
      EXPECT_EQ(p.services.size(), c.services.size());
      std::set<std::tuple<int, uint32_t, int, uint32_t>> announced;
      for (const ParsedTransport& t : p.transports) {
        EXPECT_EQ(t.orbit, std::abs(sat.orbital_position));
        EXPECT_EQ(t.east, sat.orbital_position >= 0);
        // Parsed transports come from the descriptor's 10 kHz and 100 S/s fields, so plain
        // division lines them up with the rounded scenario values above.
        announced.insert({t.transport_stream_id, t.frequency_khz / 10, t.polarisation, t.symbol_rate / 100});
      }
      // A listed carrier's NIT announces exactly the satellite's listed transponders. An unlisted
      // one announces those plus itself, which is one more.
      if (c.listed) {
        EXPECT_EQ(announced, listed);
      } else {
        EXPECT_EQ(announced.size(), listed.size() + 1);
      }
    }
  }
  std::printf("built-in scenario: %d transponders with tables, %d services read back\n", carriers, services);
  // These lower bounds catch a built-in scenario that failed to load or produced tables for far
  // fewer transponders.
  EXPECT_GT(carriers, 100);
  EXPECT_GT(services, 1000);
}
