// Debian's dtv-scan-tables package: the satellite lists of its dvb-s folder, named by
// file (e.g. "Astra-28.2E"), and the LNB a list asks for.
#pragma once
#include <optional>
#include <string>
#include <vector>
#include <emulator/scenario/scenario.h>

namespace emu {

// /usr/share/dvb/dvb-s, or the folder in SCRUTA_DVB_S_TABLES when set.
std::string dtvScanTablesFolder();
// The list names of a folder, sorted; empty when it cannot be read.
std::vector<std::string> dtvScanTablesNames(const std::string& folder);
// The path of a list by its name; throws ScenarioError (file: the folder) when there is none.
std::string dtvScanTablesPath(const std::string& name, const std::string& folder);

// Orbital position in the name's tail: "Astra-28.2E" -> 282, "Anik-F3-119.0W" -> -1190.
std::optional<int> orbitalPositionOfName(const std::string& name);

// One satellite entry of a dvbv5 list, as far as the choice of LNB needs it.
struct SurveyedEntry {
  uint32_t frequency_khz = 0;
  bool circular = false;
};
// The satellite entries of a dvbv5 file that give a frequency (lines it cannot read are the loader's).
std::vector<SurveyedEntry> surveyDvbv5(const std::string& path);

struct LnbChoice {
  Lnb lnb;
  PolarisationKind polarisation = PolarisationKind::Linear;
  int received = 0;                  // entries within the LNB's reach
};
// The LNB that receives most of the entries: Ku first (universal, or a single oscillator when the
// list reaches above 12 750 MHz, or lies wholly above 11 700 MHz west of 30 W or on circular
// polarisation); C band (5 150 MHz, or 5 750 MHz when that receives more: the extended band up to
// 4 800 MHz) only for a list without Ku entries; universal when nothing is receivable. The
// polarisation kind is the one most entries within reach have.
LnbChoice chooseLnb(const std::vector<SurveyedEntry>& entries, int orbital_position);

// A scenario of one satellite built from a list of the package (TOML text for parseScenario):
// position and name from the file name, the LNB chosen from the list unless lnb_text gives one.
std::string satelliteListScenarioText(const std::string& name, const std::string& lnb_text);
Scenario satelliteListScenario(const std::string& name, const std::string& lnb_text = "");

}  // namespace emu
