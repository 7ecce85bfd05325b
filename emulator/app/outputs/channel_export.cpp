/*
 * Turns what a scan handed over into channel lists for VDR or dvbv5 files. buildChannelList merges
 * hand-overs into transponders and fills their tuning from the scenario's satellite and carrier
 * where those are found. It then attaches each reported service that the found log also lists,
 * taking PIDs from the carrier's tables. vdrChannels and dvbv5Channels render the finished list as
 * text. Log entries that no reported service matched are counted in servicesNotPlaced.
 */
#include "emulator/app/outputs/channel_export.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>

#include "emulator/scenario/service_pids.h"

namespace app {

namespace {

constexpr int kNullPid = 8191;   // a stream the service has, whose PID the scenario does not know

bool endsWith(const std::string& s, const char* tail) {
  std::string t(tail);
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

// The carrier's own text wins. Otherwise codes 1..8 index the table, and 0 or anything above 8
// gives "AUTO".
std::string fecTextOf(const emu::Carrier& c) {
  if (!c.fec_text.empty()) return c.fec_text;
  static const char* const rates[] = {"NONE", "1/2", "2/3", "3/4", "4/5", "5/6", "6/7", "7/8", "8/9"};
  if (c.fec > 0 && c.fec <= 8) return rates[c.fec];
  return "AUTO";
}

// Maps the rate text to VDR's number, for example "3/4" to 34 and "9/10" to 910. Any other text,
// including "AUTO", gives 999.
int vdrFec(const std::string& fec) {
  static const struct { const char* text; int code; } rates[] = {
      {"NONE", 0}, {"1/2", 12}, {"2/3", 23}, {"3/4", 34}, {"4/5", 45}, {"5/6", 56}, {"6/7", 67},
      {"7/8", 78}, {"8/9", 89}, {"3/5", 35}, {"9/10", 910}};
  for (const auto& r : rates)
    if (fec == r.text) return r.code;
  return 999;
}

bool hasVideo(const std::string& cls) { return cls == "tv"; }
bool hasAudio(const std::string& cls) { return cls == "tv" || cls == "radio"; }
// A known PID is kept as is. A service whose class carries that stream but has no known PID gets
// kNullPid, and a class without it gets 0; a radio service, for instance, gets video 0.
int videoPidOf(const ExportedService& s) { return s.videoPid ? s.videoPid : hasVideo(s.serviceClass) ? kNullPid : 0; }
int audioPidOf(const ExportedService& s) { return s.audioPid ? s.audioPid : hasAudio(s.serviceClass) ? kNullPid : 0; }

std::string oneLine(std::string s) {
  for (char& c : s)
    if (c == '\n' || c == '\r') c = ' ';
  return s;
}

// Whole megahertz print without decimals: 11778000 kHz gives "11778" and 11778500 kHz gives
// "11778.500".
std::string mhzText(uint32_t khz) {
  char b[32];
  if (khz % 1000 == 0) std::snprintf(b, sizeof b, "%u", khz / 1000);
  else std::snprintf(b, sizeof b, "%.3f", khz / 1000.0);
  return b;
}

}  // namespace

// Only these suffixes are recognised; any other path gives nullopt.
std::optional<ChannelFormat> channelFormatOfPath(const std::string& path) {
  if (endsWith(path, ".conf")) return ChannelFormat::Vdr;
  if (endsWith(path, ".channels") || endsWith(path, ".dvbv5")) return ChannelFormat::Dvbv5;
  return std::nullopt;
}

std::optional<ChannelFormat> channelFormatByName(const std::string& name) {
  if (name == "vdr") return ChannelFormat::Vdr;
  if (name == "dvbv5") return ChannelFormat::Dvbv5;
  return std::nullopt;
}

// The position is in tenths of a degree, negative for west: 192 gives "S19.2E" and -50 gives
// "S5.0W".
std::string vdrSource(int orbitalPosition) {
  char b[32];
  int a = std::abs(orbitalPosition);
  std::snprintf(b, sizeof b, "S%d.%d%c", a / 10, a % 10, orbitalPosition < 0 ? 'W' : 'E');
  return b;
}

ChannelList buildChannelList(const std::vector<emu::HandOver>& handOvers,
                             const std::vector<emu::ReportedService>& reported, const FoundLog& log,
                             const emu::Scenario& scenario) {
  // What the log lists, by name and provider, with the class it gave each time.
  std::map<std::pair<std::string, std::string>, std::vector<std::string>> logged;
  for (const LoggedService& s : log.services) logged[{s.name, s.provider}].push_back(s.serviceClass);

  ChannelList out;
  std::vector<const emu::Carrier*> carrierOf;          // per transponder, where the scenario has it
  std::map<std::tuple<uint32_t, int, uint32_t>, size_t> byKey;   // carrier or tuning -> transponder
  std::vector<int> transponderOf(handOvers.size(), -1);
  for (size_t i = 0; i < handOvers.size(); ++i) {
    const emu::HandOver& h = handOvers[i];
    // With a known carrier, the key is the carrier, the polarisation and a zero symbol rate.
    // Otherwise it is the tuned frequency, the polarisation and the symbol rate. Hand-overs with
    // equal keys share one transponder.
    auto key = h.carrier_khz ? std::make_tuple(h.carrier_khz, static_cast<int>(h.polarisation), 0u)
                             : std::make_tuple(h.frequency_khz, static_cast<int>(h.polarisation), h.symbol_rate);
    auto it = byKey.find(key);
    if (it != byKey.end()) {
      transponderOf[i] = static_cast<int>(it->second);
      continue;
    }
    ExportedTransponder t;
    t.orbitalPosition = h.orbital_position;
    t.frequencyKhz = h.frequency_khz;
    t.polarisation = h.polarisation;
    t.symbolRate = h.symbol_rate;
    const emu::Carrier* c = nullptr;
    if (const emu::Satellite* sat = scenario.satelliteAt(h.orbital_position)) {
      t.lnb = sat->lnb;
      t.polarisationKind = sat->polarisation_kind;
      c = h.carrier_khz ? sat->find(h.carrier_khz, h.polarisation, 0) : nullptr;
      if (c) {
        t.fec = fecTextOf(*c);
        t.system = c->system;
        t.modulation = c->modulation;
        t.rolloff = c->rolloff;
        t.transportStreamId = c->transport_stream_id;
        t.networkId = c->original_network_id ? c->original_network_id : sat->network_id;
      }
    }
    // carrierOf grows in step with out.transponders, so both are read at the same index, possibly
    // holding null.
    carrierOf.push_back(c);
    byKey.emplace(key, out.transponders.size());
    transponderOf[i] = static_cast<int>(out.transponders.size());
    out.transponders.push_back(std::move(t));
  }

  for (const emu::ReportedService& s : reported) {
    // A reported service that points outside the hand-overs is skipped.
    if (s.hand_over < 0 || static_cast<size_t>(s.hand_over) >= handOvers.size()) continue;
    size_t ti = static_cast<size_t>(transponderOf[static_cast<size_t>(s.hand_over)]);
    ExportedTransponder& t = out.transponders[ti];
    bool dup = false;
    // A service with the same id and name already on this transponder is not added twice.
    for (const ExportedService& e : t.services) dup = dup || (e.serviceId == s.service_id && e.name == s.name);
    if (dup) continue;
    auto it = logged.find({s.name, s.provider});
    if (it == logged.end() || it->second.empty()) continue;   // not in the log: not found as far as the plug-in says
    ExportedService e;
    e.name = s.name;
    e.provider = s.provider;
    e.serviceClass = it->second.front();
    // Each match uses up one logged class. A name and provider reported more often than the log
    // lists it is placed only as many times as the log has it.
    it->second.erase(it->second.begin());
    e.serviceId = s.service_id;
    if (const emu::Carrier* c = carrierOf[ti]) {   // the PIDs its tables carry
      std::vector<emu::ServicePids> pids = emu::servicePids(*c);
      // pids is read at the same index as the carrier's services; without a match, both PIDs stay
      // as they were.
      for (size_t i = 0; i < c->services.size(); ++i)
        if (c->services[i].service_id == s.service_id && c->services[i].name == s.name) {
          e.videoPid = pids[i].video;
          e.audioPid = pids[i].audio;
          break;
        }
    }
    // Identifiers the plug-in reported replace those taken from the scenario.
    if (s.transport_stream_id) t.transportStreamId = s.transport_stream_id;
    if (s.original_network_id) t.networkId = s.original_network_id;
    t.services.push_back(std::move(e));
  }
  // Whatever classes are left in logged belong to log entries that no reported service matched.
  for (const auto& [key, classes] : logged) out.servicesNotPlaced += static_cast<int>(classes.size());
  return out;
}

std::string vdrChannels(const ChannelList& list) {
  std::string out;
  char b[512];
  for (const ExportedTransponder& t : list.transponders) {
    const char* pol = emu::polarisationLetter(t.polarisation, t.polarisationKind);   // VDR: H V L R
    // A line starting with ':' opens a group per transponder. The symbol rate goes in thousands,
    // so 27500000 is written as 27500.
    std::snprintf(b, sizeof b, ":%s %s %u\n", mhzText(t.frequencyKhz).c_str(), pol, t.symbolRate / 1000);
    out += b;
    // VDR's parameter letters: polarisation, code rate, modulation, roll-off (DVB-S2 only), system.
    std::string params = pol + std::string("C") + std::to_string(vdrFec(t.fec)) + "M" +
                         (t.modulation == emu::Modulation::Psk8 ? "5" : t.modulation == emu::Modulation::Qpsk ? "2" : "999");
    if (t.system == emu::DeliverySystem::DvbS2)
      params += "O" + std::to_string(static_cast<int>(std::lround(t.rolloff * 100))) + "S1";
    else
      params += "S0";
    for (const ExportedService& s : t.services) {
      std::string name = oneLine(s.name) + (s.provider.empty() ? "" : ";" + oneLine(s.provider));
      for (char& c : name)
        if (c == ':') c = '|';   // VDR's escape of a colon in a name
      // The fields after the name, in order: frequency, parameters, source, symbol rate, video
      // PID, audio PID, two zeros, service id, network id, transport stream id, and a final 0.
      std::snprintf(b, sizeof b, ":%s:%s:%s:%u:%d:%d:0:0:%d:%d:%d:0\n", mhzText(t.frequencyKhz).c_str(),
                    params.c_str(), vdrSource(t.orbitalPosition).c_str(), t.symbolRate / 1000,
                    videoPidOf(s), audioPidOf(s), s.serviceId,
                    t.networkId, t.transportStreamId);
      out += name + b;
    }
  }
  return out;
}

int namesVdrCuts(const ChannelList& list) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  int n = 0;
  for (const ExportedTransponder& t : list.transponders)
    for (const ExportedService& s : t.services) {
      const std::string& m = s.name;
      // Counts services whose name holds ';' or '|', or a comma not set between two digits. "News,
      // Weather" is counted; "Radio 1,5" is not.
      bool cut = m.find_first_of(";|") != std::string::npos;
      for (size_t i = 0; i < m.size() && !cut; ++i)
        cut = m[i] == ',' && !(i > 0 && i + 1 < m.size() && digit(m[i - 1]) && digit(m[i + 1]));
      n += cut;
    }
  return n;
}

std::string dvbv5Channels(const ChannelList& list) {
  std::string out;
  for (const ExportedTransponder& t : list.transponders) {
    std::string tuning;
    // The tuning block is built once per transponder and repeated under each of its services.
    if (std::string lnb = emu::dvbv5LnbName(t.lnb); !lnb.empty()) tuning += "\tLNB = " + lnb + "\n";
    tuning += "\tFREQUENCY = " + std::to_string(t.frequencyKhz) + "\n";
    tuning += "\tINVERSION = AUTO\n";
    tuning += "\tSYMBOL_RATE = " + std::to_string(t.symbolRate) + "\n";
    tuning += "\tINNER_FEC = " + t.fec + "\n";
    // Any modulation other than 8PSK is written as QPSK.
    tuning += std::string("\tMODULATION = ") + (t.modulation == emu::Modulation::Psk8 ? "PSK/8" : "QPSK") + "\n";
    if (t.system == emu::DeliverySystem::DvbS2)
      tuning += "\tROLLOFF = " + std::to_string(static_cast<int>(std::lround(t.rolloff * 100))) + "\n";
    bool vertical = t.polarisation == emu::Polarisation::Vertical;   // 13 V: vertical, or right hand
    tuning += std::string("\tPOLARIZATION = ") +
              (t.polarisationKind == emu::PolarisationKind::Circular ? (vertical ? "RIGHT" : "LEFT")
                                                                      : (vertical ? "VERTICAL" : "HORIZONTAL")) +
              "\n";
    tuning += std::string("\tDELIVERY_SYSTEM = ") + (t.system == emu::DeliverySystem::DvbS2 ? "DVBS2" : "DVBS") + "\n";
    // A transponder with no services still gets its tuning, under a [CHANNEL] heading.
    if (t.services.empty()) {
      out += "[CHANNEL]\n" + tuning + "\n";
      continue;
    }
    for (const ExportedService& s : t.services) {
      out += "[" + oneLine(s.name) + "]\n";
      out += "\tSERVICE_ID = " + std::to_string(s.serviceId) + "\n";
      out += "\tNETWORK_ID = " + std::to_string(t.networkId) + "\n";
      out += "\tTRANSPORT_ID = " + std::to_string(t.transportStreamId) + "\n";
      if (!s.provider.empty()) out += "\tPROVIDER = " + oneLine(s.provider) + "\n";
      if (int pid = videoPidOf(s)) out += "\tVIDEO_PID = " + std::to_string(pid) + "\n";
      if (int pid = audioPidOf(s)) out += "\tAUDIO_PID = " + std::to_string(pid) + "\n";
      out += tuning + "\n";
    }
  }
  return out;
}

// Any format other than Vdr is written as dvbv5.
std::string channelsText(const ChannelList& list, ChannelFormat format) {
  return format == ChannelFormat::Vdr ? vdrChannels(list) : dvbv5Channels(list);
}

}  // namespace app
