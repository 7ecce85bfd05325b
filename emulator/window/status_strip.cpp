/*
 * Builds the two texts of the window's status strip, box time with tempo and the tuner's state,
 * and paints them on a dark bar; the tuner text reads the box's tuner and scenario afresh at each
 * call.
 */
#include "emulator/window/status_strip.h"

#include <algorithm>
#include <cstdio>

#include "emulator/box/box.h"

namespace win {

std::string boxTimeText(double s, const std::string& tempo) {
  long t = static_cast<long>(s);
  char buf[64];
  // Truncates to whole seconds: 3725.9 s reads "box 1:02:05".
  std::snprintf(buf, sizeof buf, "box %ld:%02ld:%02ld  %s", t / 3600, t / 60 % 60, t % 60, tempo.c_str());
  return buf;
}

std::string tunerText() {
  emu::Tuner& t = emu::box().tuner();
  emu::TunerState st = t.state();
  emu::TunerView v = t.peek();
  uint32_t status = t.peekStatus();
  std::string sat = "port " + std::to_string(st.port);
  // The first satellite whose DiSEqC port matches gives its name; otherwise only the port number
  // shows.
  for (const auto& s : emu::box().scenario().satellites)
    if (s.diseqc_port == st.port) {
      sat = s.name + " (" + std::to_string(s.orbital_position) + ") " + sat;
      break;
    }
  // A 13 V supply reads as vertical, 18 V as horizontal, anything else as "-".
  const char* pol = st.voltage == SEC_VOLTAGE_13 || st.voltage == SEC_VOLTAGE_13_5 ? "V"
                    : st.voltage == SEC_VOLTAGE_18 || st.voltage == SEC_VOLTAGE_18_5 ? "H" : "-";
  char buf[160];
  if (st.tuned)
    std::snprintf(buf, sizeof buf, "%s  %.0f MHz %s  %u kS/s ", sat.c_str(), v.rf_khz / 1000, pol,
                  st.symbol_rate / 1000);
  else
    std::snprintf(buf, sizeof buf, "%s  not tuned ", sat.c_str());
  std::string out = buf;
  const std::pair<uint32_t, const char*> bits[] = {{FE_HAS_SIGNAL, " SIG"}, {FE_HAS_CARRIER, " CAR"},
                                                   {FE_HAS_VITERBI, " VIT"}, {FE_HAS_SYNC, " SYNC"},
                                                   {FE_HAS_LOCK, " LOCK"}};
  // Status bits append in signal-to-lock order, each only when set.
  for (const auto& [bit, name] : bits)
    if (status & bit) out += name;
  return out;
}

void drawStatusStrip(Canvas& c, const Rect& area, const std::string& left, const std::string& right) {
  c.fill(area, 0x101216);
  // A one-pixel top line separates the strip from the screen above.
  c.fill({area.x, area.y, area.w, 1}, 0x3a3f48);
  int drawn = c.text(left, area.x + 8, area.y + 5, 15, 0xe8e8e8);
  // A longer tempo ("x100 paused") pushes the tuner's words right instead of into them.
  c.text(right, std::max(area.x + 190, area.x + 8 + drawn + 16), area.y + 5, 15, 0x9fd0ff);
}

}  // namespace win
