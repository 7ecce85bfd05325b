// Readers for the transponder and service lists people already have.
#pragma once
#include <optional>
#include <string>
#include <vector>
#include <emulator/scenario/error.h>
#include <emulator/scenario/scenario.h>

namespace emu {

// The Ku band a universal LNB receives (lists are cut to what the satellite's LNB receives).
constexpr uint32_t kBandLowKhz = 10700000;
constexpr uint32_t kBandHighKhz = 12750000;

enum class ListFormat {
  Auto,
  TransponderTable,   // .tpl: freq_mhz pol sr_ksps fec system modulation rolloff [isi=N]
  VdrChannels,        // VDR channels.conf
  ZapChannels,        // szap channels.conf: name:freq:pol:sat:sr:vpid:apid:sid
  Dvbv5,              // dvbv5 INI channel files (dtv-scan-tables)
  ScanFile,           // legacy "S freq pol sr fec"
};

// What to do with the services of a .services file that sit on no transponder of its table.
enum class Unmatched { Ignore, Feeds };

struct ListRequest {
  std::string file;                  // the list itself (the table of a .tpl/.services pair)
  std::string services;              // .services file going with a .tpl, or empty
  ListFormat format = ListFormat::Auto;
  int orbital_position = 0;          // VDR lists: only this satellite's lines are kept
  int zap_satellite = 0;             // zap lists: only lines with this sat number are kept
  Unmatched unmatched = Unmatched::Ignore;
  Reception reception;               // entries the satellite's LNB cannot receive are left out
};

struct ListResult {
  std::vector<Carrier> carriers;     // listed transponders with their services
  std::vector<Carrier> feeds;        // carriers made of unmatched services (Unmatched::Feeds)
  std::vector<ListReport> reports;   // one per file read
};

// Reads a list; a file that cannot be used at all throws ScenarioError.
ListResult readList(const ListRequest& request);

// One list format: its name in scenario files, how a file of it is told, and its reader.
// A new format is a ListFormat value, a row in list_formats.cpp and its reader's file.
struct ListFormatRow {
  ListFormat format;
  const char* name;            // the scenario's 'format' value
  const char* extension;       // a file name ending so is of this format ("" none)
  const char* companion;       // extension of a file read only together with this one ("" none)
  // True when the first entry line of a file (trimmed, not a comment) is of this format.
  bool (*recognises)(const std::string& line);
  std::vector<Carrier> (*read)(const ListRequest& request, ListReport& report);
};
// Every format, in the order detectFormat tries their first lines.
const std::vector<ListFormatRow>& listFormats();
const ListFormatRow* formatRow(ListFormat f);      // nullptr for Auto
std::string formatNames();                          // "auto, tpl, ...": for messages

ListFormat detectFormat(const std::string& path);   // throws ScenarioError when it cannot tell
const char* formatName(ListFormat f);
std::optional<ListFormat> formatByName(const std::string& name);

std::vector<Carrier> readTransponderTable(const std::string& path, ListReport& report);
void readServiceTable(const std::string& path, std::vector<Carrier>& carriers, Unmatched unmatched,
                      std::vector<Carrier>& feeds, ListReport& report);
std::vector<Carrier> readVdrChannels(const std::string& path, int orbital_position, ListReport& report);
std::vector<Carrier> readZapChannels(const std::string& path, int zap_satellite, ListReport& report);
std::vector<Carrier> readDvbv5(const std::string& path, ListReport& report);
std::vector<Carrier> readScanFile(const std::string& path, ListReport& report);

}  // namespace emu
