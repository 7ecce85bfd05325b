// scrutafasci-tables: prints the tables a transponder of a scenario carries, as libdvbv5
// (and so dvbv5-scan) reads them.
//   scrutafasci-tables [--scenario FILE] POSITION FREQUENCY_MHZ H|V
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "emulator/scenario/loader.h"
#include "emulator/tables/tables.h"

extern "C" {
#include <libdvbv5/dvb-fe.h>
#include <libdvbv5/nit.h>
#include <libdvbv5/pat.h>
#include <libdvbv5/pmt.h>
#include <libdvbv5/sdt.h>
}

namespace {

// Exit code 2 marks any malformed command line; main returns it for each argument it rejects.
int usage() {
  std::fprintf(stderr, "usage: scrutafasci-tables [--scenario FILE] POSITION FREQUENCY_MHZ H|V\n"
                       "  POSITION in tenths of a degree, east positive (192 = 19.2E, -50 = 5.0W)\n");
  return 2;
}

// Bytes 6 and 7 of a long-form section header are section_number and last_section_number. Each
// known table id is parsed by libdvbv5's reader and printed through parms; any other id gets only
// the header line.
void print(dvb_v5_fe_parms* parms, const emu::tables::Section& s) {
  std::printf("-- pid 0x%04x table_id 0x%02x, %zu bytes, section %u of %u, every %u ms\n", s.pid, s.table_id,
              s.bytes.size(), s.bytes[6], s.bytes[7], s.interval_ms);
  std::vector<uint8_t> b(s.bytes);
  ssize_t n = static_cast<ssize_t>(b.size());
  switch (s.table_id) {
    case emu::tables::kPatTableId: {
      dvb_table_pat* t = nullptr;
      if (dvb_table_pat_init(parms, b.data(), n, &t) >= 0 && t) dvb_table_pat_print(parms, t);
      dvb_table_pat_free(t);
      break;
    }
    case emu::tables::kPmtTableId: {
      dvb_table_pmt* t = nullptr;
      if (dvb_table_pmt_init(parms, b.data(), n, &t) >= 0 && t) dvb_table_pmt_print(parms, t);
      dvb_table_pmt_free(t);
      break;
    }
    case emu::tables::kSdtActualTableId: {
      dvb_table_sdt* t = nullptr;
      if (dvb_table_sdt_init(parms, b.data(), n, &t) >= 0 && t) dvb_table_sdt_print(parms, t);
      dvb_table_sdt_free(t);
      break;
    }
    case emu::tables::kNitActualTableId: {
      dvb_table_nit* t = nullptr;
      if (dvb_table_nit_init(parms, b.data(), n, &t) >= 0 && t) dvb_table_nit_print(parms, t);
      dvb_table_nit_free(t);
      break;
    }
    default:
      break;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // libdvbv5 1.22 lays out its table headers with bitfields for little-endian hosts only: on a
  // big-endian one it would print nonsense for our sound sections.
  if (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__) {
    std::fprintf(stderr, "scrutafasci-tables: libdvbv5 reads tables only on little-endian hosts; "
                         "run it on one (the tables themselves are the same on every host)\n");
    return 1;
  }
  std::string path = emu::builtinScenarioPath();
  int a = 1;
  // --scenario is taken only as the first argument and only when a value follows it; otherwise the
  // built-in scenario is read.
  if (a + 1 < argc && std::strcmp(argv[a], "--scenario") == 0) {
    path = argv[a + 1];
    a += 2;
  }
  if (argc - a != 3) return usage();
  char* end = nullptr;
  long position = std::strtol(argv[a], &end, 10);
  if (*end) return usage();
  double mhz = std::strtod(argv[a + 1], &end);
  // The whole argument must parse and lie strictly between 0 and 100000 MHz; NaN fails both
  // comparisons.
  if (*end || !(mhz > 0 && mhz < 100000)) return usage();
  std::string pol = argv[a + 2];
  // Either case of H or V is accepted; anything but V is taken as horizontal below.
  if (pol != "H" && pol != "V" && pol != "h" && pol != "v") return usage();
  emu::Scenario scenario;
  try {
    scenario = emu::loadScenario(path);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  // The first satellite at the given position decides: when it has no matching carrier the loop
  // ends and the error below is printed.
  for (size_t si = 0; si < scenario.satellites.size(); ++si) {
    const emu::Satellite& sat = scenario.satellites[si];
    if (sat.orbital_position != position) continue;
    auto p = pol == "V" || pol == "v" ? emu::Polarisation::Vertical : emu::Polarisation::Horizontal;
    // MHz to kHz, rounded: 11493.75 gives 11493750.
    const emu::Carrier* c = sat.find(static_cast<uint32_t>(std::lround(mhz * 1000)), p, 2000);
    if (!c) break;
    // The carrier's index is its offset from the start of sat.carriers.
    std::vector<emu::tables::Section> sections =
        emu::tables::sectionsOf(scenario, static_cast<int>(si), static_cast<int>(c - sat.carriers.data()));
    std::printf("%s %u kHz %s: %zu sections\n", sat.name.c_str(), c->frequency_khz, emu::polarisationLetter(p),
                sections.size());
    // A frontend-less parameter block for libdvbv5's print calls; output_charset makes it convert
    // names to UTF-8. It is closed once all sections are printed.
    dvb_v5_fe_parms* parms = dvb_fe_dummy();
    parms->output_charset = const_cast<char*>("utf-8");
    for (const auto& s : sections) print(parms, s);
    std::fflush(stdout);
    dvb_fe_close(parms);
    return 0;
  }
  // Reached when no satellite sits at the position or its search found no carrier.
  std::fprintf(stderr, "no transponder at %s MHz %s on %ld in %s\n", argv[a + 1], pol.c_str(), position, path.c_str());
  return 1;
}
