/*
 * Builds the one-satellite scenario that the table tests share, with six carriers in
 * FixtureCarrier's order. They range from a DVB-S carrier with given PIDs and names in several
 * scripts to two unlisted feeds. The two helpers in the anonymous namespace only fill fields, and
 * a service's id defaults to 0. The scenario is passed through completeIds before it is returned,
 * so tests compare against the ids that call leaves.
 */
#include "fixture.h"

#include <string>

namespace tabletest {

namespace {

emu::Service service(const std::string& name, const std::string& provider, int type, int sid = 0) {
  emu::Service s;
  s.name = name;
  s.provider = provider;
  s.service_type = type;
  s.service_id = sid;
  return s;
}

// fec_text keeps the string as given, and fec is derived from it by emu::fecCode. The empty
// carrier passes an empty FEC text.
emu::Carrier carrier(uint32_t khz, emu::Polarisation pol, uint32_t rate, const std::string& fec) {
  emu::Carrier c;
  c.frequency_khz = khz;
  c.polarisation = pol;
  c.symbol_rate = rate;
  c.fec_text = fec;
  c.fec = emu::fecCode(fec);
  return c;
}

}  // namespace

emu::Scenario fixtureScenario() {
  emu::Satellite sat;
  // Tenths of a degree, negative for west. The NIT test reads -50 back as orbit 50 with the east
  // flag clear.
  sat.orbital_position = -50;
  sat.name = "Fixture 5.0W";
  sat.network_id = 0x55;

  emu::Carrier plain = carrier(10714250, emu::Polarisation::Horizontal, 22000000, "5/6");
  plain.transport_stream_id = 1101;
  // The only service with an id and PIDs of its own. ListedPidsAreTheOnesOnTheAir expects 100, 101
  // and 102 back, and the id-clearing test keeps 28106.
  emu::Service erste = service("Das Erste", "ARD", emu::kServiceTypeTv, 28106);
  erste.video_pid = 101;
  erste.audio_pid = 102;
  erste.pmt_pid = 100;
  plain.services = {erste, service("Süddeutsche Welle", "Bayerischer Rundfunk", emu::kServiceTypeRadio),
                    service("Первый канал", "Россия", emu::kServiceTypeTv),
                    service("ΕΡΤ World", "ΕΡΤ", emu::kServiceTypeTv),
                    service("TVP Łódź", "TVP", emu::kServiceTypeTv),
                    service("中文台", "€ Media", emu::kServiceTypeTv),
                    service("Süd Я", "", emu::kServiceTypeRadio),   // no one table: UTF-8
                    service("EPG", "", emu::kServiceTypeData)};

  emu::Carrier wide = carrier(12603000, emu::Polarisation::Vertical, 45000000, "9/10");
  wide.system = emu::DeliverySystem::DvbS2;
  wide.modulation = emu::Modulation::Psk8;
  wide.rolloff = 0.20;
  wide.original_network_id = 0x3333;
  wide.services = {service("UHD Demo", "Test", 0x1F)};

  emu::Carrier empty = carrier(11000000, emu::Polarisation::Vertical, 2963000, "");

  emu::Carrier big = carrier(12750000, emu::Polarisation::Horizontal, 30000000, "2/3");
  // 300 services push the PAT to two sections and the SDT to ten or more. Every i with i % 3 == 0
  // is TV and the rest are radio, so 100 are TV.
  for (int i = 0; i < 300; ++i)
    big.services.push_back(service("Radio number " + std::to_string(i) + " with a name long enough to fill sections",
                                   "Provider of many stations", i % 3 ? emu::kServiceTypeRadio : emu::kServiceTypeTv));

  emu::Carrier quiet = carrier(11500500, emu::Polarisation::Horizontal, 4000000, "3/4");
  // Unlisted carriers appear only in their own NIT. This one has no services, so sectionsOf gives
  // nothing for it.
  quiet.listed = false;
  emu::Carrier feed = carrier(11501700, emu::Polarisation::Vertical, 6111000, "3/4");
  feed.listed = false;
  feed.services = {service("SNG 7", "EBU", emu::kServiceTypeTv)};

  // Tests index carriers by FixtureCarrier, so this order must follow that enum.
  sat.carriers = {plain, wide, empty, big, quiet, feed};
  emu::Scenario s;
  s.satellites.push_back(sat);
  completeIds(s);
  return s;
}

}  // namespace tabletest
