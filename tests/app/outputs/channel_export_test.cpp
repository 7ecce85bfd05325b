// Channel lists and the spectrum CSV from fixtures: what goes in, line by line.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "app/emu_process.h"
#include "emulator/app/outputs/channel_export.h"
#include "emulator/app/outputs/output_file.h"
#include "emulator/app/outputs/spectrum_csv.h"
#include "emulator/scenario/lists.h"
#include "emulator/scenario/service_pids.h"

using emu::Polarisation;

namespace {

// One satellite at position 192 with two carriers; b copies a except frequency, stream id and FEC,
// and its fec 0 with empty text comes out as AUTO in the export.
emu::Scenario twoCarriers() {
  emu::Scenario s;
  emu::Satellite sat;
  sat.orbital_position = 192;
  sat.network_id = 1;
  emu::Carrier a;
  a.frequency_khz = 11836500;
  a.symbol_rate = 27500000;
  a.fec = 3;
  a.fec_text = "3/4";
  a.transport_stream_id = 1101;
  a.original_network_id = 1;
  emu::Carrier b = a;
  b.frequency_khz = 11954000;
  b.fec = 0;
  b.fec_text = "";
  b.transport_stream_id = 1079;
  sat.carriers = {a, b};
  s.satellites.push_back(sat);
  return s;
}

// carrier_khz is the carrier the hand-over locked to; 0 means it locked nothing.
emu::HandOver handOver(uint32_t khz, uint32_t carrier_khz) {
  emu::HandOver h;
  h.orbital_position = 192;
  h.frequency_khz = khz;
  h.symbol_rate = 27500000;
  h.carrier_khz = carrier_khz;
  return h;
}

// handOver is the index into the hand-over vector that the service was reported on.
emu::ReportedService reported(int handOver, const char* name, const char* provider, int sid, int tsid) {
  emu::ReportedService s;
  s.hand_over = handOver;
  s.name = name;
  s.provider = provider;
  s.service_id = sid;
  s.transport_stream_id = tsid;
  s.original_network_id = 1;
  return s;
}

// 11836 H on 19.2E, as the receiver lists it, without services.
app::ExportedTransponder astra11836() {
  app::ExportedTransponder t;
  t.orbitalPosition = 192;
  t.frequencyKhz = 11836000;
  t.symbolRate = 27500000;
  t.fec = "3/4";
  t.transportStreamId = 1101;
  t.networkId = 1;
  return t;
}

}  // namespace

// Tracing it: h[0] and h[2] lock the same carrier and make one transponder at h[0]'s 11836000;
// h[1] makes the second; h[3] locked nothing and still gets its own transponder, with stream id 0
// and no services.
TEST(ChannelList, OneTransponderPerCarrierServicesAsTheLogListsThem) {
  // Two hand-overs of the first carrier (a repeat), one of the second, one that locked nothing.
  std::vector<emu::HandOver> h = {handOver(11836000, 11836500), handOver(11954000, 11954000),
                                  handOver(11838000, 11836500), handOver(12000000, 0)};
  std::vector<emu::ReportedService> r = {
      reported(0, "Das Erste", "ARD", 28106, 1101), reported(0, "Not logged", "ARD", 28107, 1101),
      reported(1, "RTL Radio", "RTL", 1, 1079), reported(2, "Das Erste", "ARD", 28106, 1101)};
  // The log's [NT] and [NR] prefixes give the service class, tv or radio, for the reported service
  // of that name and provider.
  app::FoundLog log = app::parseFoundLog("[NT] Das Erste | ARD\n[NR] RTL Radio | RTL\n[ND] Lost | X\n");
  app::ChannelList l = app::buildChannelList(h, r, log, twoCarriers());
  ASSERT_EQ(l.transponders.size(), 3u);
  const app::ExportedTransponder& a = l.transponders[0];
  EXPECT_EQ(a.frequencyKhz, 11836000u);   // as first handed over
  EXPECT_EQ(a.fec, "3/4");
  EXPECT_EQ(a.transportStreamId, 1101);
  ASSERT_EQ(a.services.size(), 1u);       // the repeat adds nothing; the unlogged one is left out
  EXPECT_EQ(a.services[0].serviceClass, "tv");
  EXPECT_EQ(a.services[0].serviceId, 28106);
  ASSERT_EQ(l.transponders[1].services.size(), 1u);
  EXPECT_EQ(l.transponders[1].services[0].serviceClass, "radio");
  EXPECT_EQ(l.transponders[1].fec, "AUTO");
  EXPECT_EQ(l.transponders[2].frequencyKhz, 12000000u);
  EXPECT_TRUE(l.transponders[2].services.empty());
  EXPECT_EQ(l.transponders[2].transportStreamId, 0);   // unknown: 0
  EXPECT_EQ(l.servicesNotPlaced, 1);
}

TEST(ChannelList, VdrLinesCarryParametersSourceAndIds) {
  app::ChannelList l;
  app::ExportedTransponder t = astra11836();
  t.services = {{"Das Erste", "ARD", "tv", 28106}, {"Bayern 3: Live", "BR", "radio", 28203}, {"EPG", "", "data", 7}};
  app::ExportedTransponder s2 = t;
  s2.orbitalPosition = -50;
  s2.frequencyKhz = 11494500;
  s2.polarisation = Polarisation::Vertical;
  s2.symbolRate = 22000000;
  s2.fec = "9/10";
  s2.system = emu::DeliverySystem::DvbS2;
  s2.modulation = emu::Modulation::Psk8;
  s2.rolloff = 0.20;
  s2.services = {{"HD", "P", "tv", 1}};
  l.transponders = {t, s2};
  // Each transponder opens with a ":freq pol rate" group line. HC34M2S0 is horizontal, code rate
  // 3/4, QPSK, DVB-S; VC910M5O20S1 is vertical, 9/10, 8PSK, roll-off 0.20, DVB-S2. Position -50
  // becomes S5.0W, the name's colon becomes "|", and an empty provider drops the ";". TV gets 8191
  // for both PIDs, radio only for audio, and data for neither.
  EXPECT_EQ(app::vdrChannels(l),
            ":11836 H 27500\n"
            "Das Erste;ARD:11836:HC34M2S0:S19.2E:27500:8191:8191:0:0:28106:1:1101:0\n"
            "Bayern 3| Live;BR:11836:HC34M2S0:S19.2E:27500:0:8191:0:0:28203:1:1101:0\n"
            "EPG:11836:HC34M2S0:S19.2E:27500:0:0:0:0:7:1:1101:0\n"
            ":11494.500 V 22000\n"
            "HD;P:11494.500:VC910M5O20S1:S5.0W:22000:8191:8191:0:0:1:1:1101:0\n");
}

TEST(ChannelList, NamesVdrWouldCutAreCounted) {
  app::ChannelList l;
  app::ExportedTransponder t;
  const char* kept[] = {"NDR 90,3", "Sport: Live", "1,2,3", "Ö1"};
  // A comma is kept only with a digit on each side; ";" and "|" are always cut, and a non-ASCII
  // name such as Ö1 is kept.
  const char* cut[] = {"Foo, Bar", "A;B", "A|B", "1,a", "x,1", "3,", ",5"};
  for (const char* n : kept) t.services.push_back({n, "", "tv", 1});
  l.transponders.push_back(t);
  EXPECT_EQ(app::namesVdrCuts(l), 0);
  for (const char* n : cut) l.transponders[0].services.push_back({n, "", "tv", 1});
  EXPECT_EQ(app::namesVdrCuts(l), 7);

  // The count agrees with what the list reader makes of each name.
  std::string dir = apptest::makeTempDir("vdrnames");
  // Each name is written alone as a one-service list and read back with emu::readVdrChannels; it
  // should count as cut exactly when it does not come back unchanged.
  for (const auto& s : l.transponders[0].services) {
    app::ChannelList one;
    app::ExportedTransponder t1;
    t1.orbitalPosition = 192;
    t1.frequencyKhz = 11836000;
    t1.symbolRate = 27500000;
    t1.services = {s};
    one.transponders = {t1};
    apptest::writeFile(dir + "/one.conf", app::vdrChannels(one));
    emu::ListReport report;
    auto carriers = emu::readVdrChannels(dir + "/one.conf", 192, report);
    bool readBack = carriers.size() == 1 && carriers[0].services.size() == 1 && carriers[0].services[0].name == s.name;
    EXPECT_EQ(!readBack, app::namesVdrCuts(one) == 1) << s.name;
  }
  apptest::removeTree(dir);
}

// Each service gets a section named after it, with its ids before the tuning keys; a transponder
// without services gets a [CHANNEL] section with tuning keys only, and every section ends with a
// blank line.
TEST(ChannelList, Dvbv5EntriesAsDvbv5ScanWritesThem) {
  app::ChannelList l;
  app::ExportedTransponder t = astra11836();
  t.services = {{"Bayern 3", "BR", "radio", 28203}};
  app::ExportedTransponder empty = t;
  empty.services.clear();
  // The first transponder's LNB prints as UNIVERSAL, while a custom LNB with no dvbv5 name leaves
  // the LNB key out.
  empty.lnb = emu::customLnb(9750000, 10750000, 11800000);   // no dvbv5 name: no LNB line
  empty.polarisation = Polarisation::Vertical;
  l.transponders = {t, empty};
  EXPECT_EQ(app::dvbv5Channels(l),
            "[Bayern 3]\n\tSERVICE_ID = 28203\n\tNETWORK_ID = 1\n\tTRANSPORT_ID = 1101\n\tPROVIDER = BR\n"
            "\tAUDIO_PID = 8191\n\tLNB = UNIVERSAL\n\tFREQUENCY = 11836000\n\tINVERSION = AUTO\n"
            "\tSYMBOL_RATE = 27500000\n\tINNER_FEC = 3/4\n\tMODULATION = QPSK\n\tPOLARIZATION = HORIZONTAL\n"
            "\tDELIVERY_SYSTEM = DVBS\n\n"
            "[CHANNEL]\n\tFREQUENCY = 11836000\n\tINVERSION = AUTO\n\tSYMBOL_RATE = 27500000\n\tINNER_FEC = 3/4\n"
            "\tMODULATION = QPSK\n\tPOLARIZATION = VERTICAL\n\tDELIVERY_SYSTEM = DVBS\n\n");
}

// A circular satellite's hands and its LNB's dvbv5 name; VDR's letters and the satellite's source.
TEST(ChannelList, CircularHandsAndTheLnbOfEachKind) {
  app::ChannelList l;
  app::ExportedTransponder t = astra11836();
  t.orbitalPosition = -1100;
  t.frequencyKhz = 12224000;
  t.polarisationKind = emu::PolarisationKind::Circular;
  t.services = {{"Right TV", "DBS", "tv", 101}};
  struct {
    Polarisation side;
    emu::Lnb lnb;
    const char* dvbv5_pol;
    const char* dvbv5_lnb;
    const char* vdr;
  } cases[] = {{Polarisation::Vertical, emu::singleLnb(11250000), "RIGHT", "DBS", ":12224:RC34M2S0:S110.0W:27500:"},
               {Polarisation::Horizontal, emu::singleLnb(10750000), "LEFT", "L10750", ":12224:LC34M2S0:S110.0W:27500:"},
               {Polarisation::Horizontal, emu::cbandLnb(), "LEFT", "C-BAND", ":12224:LC34M2S0:S110.0W:27500:"}};
  for (const auto& c : cases) {
    t.polarisation = c.side;
    t.lnb = c.lnb;
    l.transponders = {t};
    std::string d = app::dvbv5Channels(l), v = app::vdrChannels(l);
    EXPECT_NE(d.find(std::string("\tPOLARIZATION = ") + c.dvbv5_pol + "\n"), std::string::npos) << d;
    EXPECT_NE(d.find(std::string("\tLNB = ") + c.dvbv5_lnb + "\n"), std::string::npos) << d;
    EXPECT_NE(v.find(c.vdr), std::string::npos) << v;
  }
}

TEST(ChannelList, FormatByExtensionOrName) {
  const struct {
    const char* path;
    int format;   // -1 none, 0 VDR, 1 dvbv5
  } cases[] = {{"a.conf", 0}, {"dir.channels/a.conf", 0}, {"a.channels", 1}, {"a.dvbv5", 1},
               {"a.txt", -1}, {"conf", -1}, {"a.conf.bak", -1}, {"", -1}};
  for (const auto& c : cases) {
    auto f = app::channelFormatOfPath(c.path);
    EXPECT_EQ(f ? static_cast<int>(*f) : -1, c.format) << c.path;
  }
  EXPECT_EQ(app::channelFormatByName("vdr"), app::ChannelFormat::Vdr);
  EXPECT_EQ(app::channelFormatByName("dvbv5"), app::ChannelFormat::Dvbv5);
  EXPECT_FALSE(app::channelFormatByName("VDR"));
  // Positions are in tenths of a degree, negative for west: -8 is S0.8W and 1300 is S130.0E.
  EXPECT_EQ(app::vdrSource(0), "S0.0E");
  EXPECT_EQ(app::vdrSource(-8), "S0.8W");
  EXPECT_EQ(app::vdrSource(1300), "S130.0E");
}

TEST(SpectrumCsv, ThePlugInsReadingsOnly) {
  emu::RequestRecord read;
  read.time_us = 12345;
  read.request = "FE_READ_SIGNAL_STRENGTH";
  read.value = 65535;
  read.status = 0x1F;
  read.frequency_mhz = 11836.5;
  read.symbol_rate_ksps = 27500;
  read.on_satellite = true;
  read.orbital_position = 192;
  read.powered = true;
  read.origin = emu::RequestOrigin::Device;
  emu::RequestRecord viaFrontend = read;
  // A Frontend-origin read is kept as well; with powered and on_satellite both false, its pol and
  // satellite columns are left empty.
  viaFrontend.origin = emu::RequestOrigin::Frontend;
  viaFrontend.request = "FE_READ_STATUS";
  viaFrontend.value = 0x1F;
  viaFrontend.powered = false;
  viaFrontend.on_satellite = false;
  emu::RequestRecord host = read;
  host.origin = emu::RequestOrigin::Host;
  emu::RequestRecord set = read;
  set.request = "FE_SET_FRONTEND";
  // The Host-origin record and the FE_SET_FRONTEND record are left out. time_us 12345 becomes
  // 12.345 ms, the value is written in decimal (31) and the status in hex (0x1F).
  EXPECT_EQ(app::spectrumCsv({read, host, set, viaFrontend}),
            "time_ms,frequency_mhz,sr_ksps,request,value,status,pol,satellite\n"
            "12.345,11836.500,27500.000,FE_READ_SIGNAL_STRENGTH,65535,0x1F,H,192\n"
            "12.345,11836.500,27500.000,FE_READ_STATUS,31,0x1F,,\n");
}

TEST(OutputFile, WrittenWholeOrNotAtAll) {
  std::string dir = apptest::makeTempDir("out");
  std::string path = dir + "/list.conf";
  // An empty string means writable; the check must create neither the file nor path.part.
  EXPECT_EQ(app::whyNotWritable(path), "");
  struct stat st {};
  EXPECT_NE(stat((path + ".part").c_str(), &st), 0);   // the check leaves nothing
  EXPECT_NE(stat(path.c_str(), &st), 0);
  app::writeFileAtomically(path, "new\n");
  EXPECT_EQ(apptest::readFile(path), "new\n");
  // Once the write is done no path.part remains, and the content is whole.
  EXPECT_NE(stat((path + ".part").c_str(), &st), 0);

  // A folder in the way: refused, the folder and its content kept, no .part left.
  std::string folder = dir + "/busy.conf";
  // A folder under the target name must make the write throw without touching what the folder
  // holds.
  mkdir(folder.c_str(), 0755);
  apptest::writeFile(folder + "/inside", "x");
  EXPECT_NE(app::whyNotWritable(folder).find("is a folder"), std::string::npos);
  EXPECT_THROW(app::writeFileAtomically(folder, "new\n"), std::runtime_error);
  EXPECT_EQ(apptest::readFile(folder + "/inside"), "x");
  EXPECT_NE(stat((folder + ".part").c_str(), &st), 0);
  // A missing parent folder is told in the system's own words; an empty name has a fixed message.
  EXPECT_NE(app::whyNotWritable(dir + "/none/list.conf").find("No such file or directory"), std::string::npos);
  EXPECT_EQ(app::whyNotWritable(""), "an empty file name");
  apptest::removeTree(dir);
}

TEST(ChannelList, PidsAreTheOnesTheEmulatedTablesCarry) {
  emu::Scenario sc = twoCarriers();
  emu::Carrier& a = sc.satellites[0].carriers[0];
  emu::Service erste;
  erste.name = "Das Erste";
  erste.provider = "ARD";
  erste.service_id = 28106;
  // PIDs given by the scenario are passed through as they stand.
  erste.video_pid = 101;   // as a list gave them
  erste.audio_pid = 102;
  emu::Service radio;
  radio.name = "Bayern 3";
  radio.provider = "BR";
  radio.service_type = emu::kServiceTypeRadio;
  radio.service_id = 28203;
  a.services = {erste, radio};
  std::vector<emu::HandOver> h = {handOver(11836000, 11836500)};
  std::vector<emu::ReportedService> r = {reported(0, "Das Erste", "ARD", 28106, 1101),
                                         reported(0, "Bayern 3", "BR", 28203, 1101),
                                         reported(0, "Elsewhere", "X", 5, 1101)};   // not in the scenario
  app::FoundLog log = app::parseFoundLog("[NT] Das Erste | ARD\n[NR] Bayern 3 | BR\n[NT] Elsewhere | X\n");
  app::ChannelList l = app::buildChannelList(h, r, log, sc);
  ASSERT_EQ(l.transponders.size(), 1u);
  const std::vector<app::ExportedService>& s = l.transponders[0].services;
  ASSERT_EQ(s.size(), 3u);
  std::vector<emu::ServicePids> air = emu::servicePids(a);
  EXPECT_EQ(s[0].videoPid, 101);
  EXPECT_EQ(s[0].audioPid, 102);
  EXPECT_EQ(s[1].videoPid, 0);
  // The radio has no video PID and takes its audio PID from emu::servicePids, the PID the emulated
  // tables carry for it.
  EXPECT_EQ(s[1].audioPid, air[1].audio);
  EXPECT_NE(s[1].audioPid, 0);
  std::string vdr = app::vdrChannels(l);
  EXPECT_NE(vdr.find("Das Erste;ARD:11836:HC34M2S0:S19.2E:27500:101:102:0:0:28106:1:1101:0\n"), std::string::npos) << vdr;
  EXPECT_NE(vdr.find(":27500:0:" + std::to_string(air[1].audio) + ":0:0:28203:"), std::string::npos) << vdr;
  EXPECT_NE(vdr.find("Elsewhere;X:11836:HC34M2S0:S19.2E:27500:8191:8191:0:0:5:"), std::string::npos) << vdr;
  std::string v5 = app::dvbv5Channels(l);
  // dvbv5 writes VIDEO_PID before AUDIO_PID when a service has both.
  EXPECT_NE(v5.find("\tVIDEO_PID = 101\n\tAUDIO_PID = 102\n"), std::string::npos) << v5;
}
