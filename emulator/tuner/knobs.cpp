/*
 * Lists every demodulator knob once, by name, as a member pointer into Knobs held in a variant,
 * with a note of where its value comes from. Name lookups, the reverse lookup for integer knobs,
 * text rendering and setting all scan this one registry. Visitors turn an entry into text or
 * assign a number to it, so a new knob type needs an overload in both. The registry is built on
 * first use and shared read-only afterwards; only setKnob writes, and only to the Knobs object its
 * caller passes in.
 */
#include "emulator/tuner/knobs.h"

#include <cmath>
#include <cstdio>

namespace emu {

const std::vector<KnobEntry>& knobRegistry() {
  using K = Knobs;
  // The order here is the order of scalarKnobNames() and of the markdown table; findKnob returns
  // the first entry with a given name.
  static const std::vector<KnobEntry> knobs = {
      // --- LNB and switch
      {"if_min_khz", &K::if_min_khz, "stv0299.c, bsru6.h"},
      {"if_max_khz", &K::if_max_khz, "stv0299.c, bsru6.h"},
      {"cross_polar_db", &K::cross_polar_db, "model: isolation of the opposite polarisation"},
      {"sec_sequence_us", &K::sec_sequence_us, "DiSEqC timing: voltage settle, 54 ms message, quiet times; plus PAUSE commands"},
      {"sec_write_us", &K::sec_write_us, "model: SEC_SET_TONE / SEC_SET_VOLTAGE register write"},
      {"sec_max_commands", &K::sec_max_commands, "driver: a longer sequence is refused with EINVAL"},
      {"sec_pause_max_ms", &K::sec_pause_max_ms, "driver: cap of one PAUSE command"},
      // --- the band
      {"esno_mean_db", &K::esno_mean_db, "link budget, EIRP 50-54 dBW, 60 cm dish"},
      {"esno_sd_db", &K::esno_sd_db, "link budget"},
      {"esno_min_db", &K::esno_min_db, "link budget: clip of the draw, 60 cm"},
      {"esno_max_db", &K::esno_max_db, "link budget: clip of the draw, 60 cm"},
      {"dish_reference_cm", &K::dish_reference_cm, "dish gain: +20 log10(d / 60 cm), +2.5 dB at 80 cm"},
      {"feed_backoff_min_db", &K::feed_backoff_min_db, "multi-carrier back-off of unlisted feeds"},
      {"feed_backoff_max_db", &K::feed_backoff_max_db, "multi-carrier back-off of unlisted feeds"},
      {"qef", &K::qef, "EN 300 421, Eb/N0 converted (4/5, 6/7 midway, 8/9 +0.3); others as 3/4"},
      // --- demodulator
      {"pll_settle_us", &K::pll_settle_us, "datasheet acquisition figures; TUNER_HAS_LOCK after it"},
      {"timing_acq_symbols", &K::timing_acq_symbols, "datasheet: timing recovery 10^5 / SR"},
      {"carrier_acq_symbols", &K::carrier_acq_symbols, "datasheet: carrier search n 65536 / (2 SR), n = 1..2"},
      {"viterbi_acq_bits", &K::viterbi_acq_bits, "datasheet: per code rate tried, R_u = 2 SR r 188/204"},
      {"search_timeout", &K::search_timeout, "stv090x lock timing table"},
      {"window_rolloff", &K::window_rolloff, "EN 300 421: the demodulator's matched filter"},
      {"capture_fraction", &K::capture_fraction, "VES1993 datasheet: |df| <= 0.12 SR (programmed)"},
      {"timing_tolerance", &K::timing_tolerance, "VES1993, STV0299 (options 500e-6, 0.05)"},
      {"carrier_sr_solid", &K::carrier_sr_solid, "model: CARRIER with SR within 1 %"},
      {"carrier_sr_flicker", &K::carrier_sr_flicker, "model: CARRIER flickering up to 3 %"},
      {"carrier_min_esno_db", &K::carrier_min_esno_db, "stv0299.c lock detector"},
      {"viterbi_margin_db", &K::viterbi_margin_db, "stv0299.c: VITERBI at QEF - 1 dB"},
      {"lock_margin_db", &K::lock_margin_db, "model: SYNC+LOCK at QEF - 0.3 dB"},
      {"lock_flicker_db", &K::lock_flicker_db, "model: flickering +-0.3 dB around that edge"},
      {"signal_threshold_db", &K::signal_threshold_db, "model: SIGNAL when the window is 1.5 dB above noise"},
      {"sr_min", &K::sr_min, "ves1x93.c, tda8083.c: programmed SR clamped"},
      {"sr_max", &K::sr_max, "ves1x93.c, tda8083.c"},
      {"sr_zero", &K::sr_zero, "ves1x93.c, tda8083.c: SR 0 programs this"},
      {"offset_step_khz", &K::offset_step_khz, "stv0299.c: FE_GET_FRONTEND derotator step"},
      {"sr_report_step", &K::sr_report_step, "stv0299.c: FE_GET_FRONTEND SR rounding, S/s"},
      // --- readings (0..65535)
      {"agc_floor", &K::agc_floor, "stv0299.c clip; model slope: 38000 + 2600 * 10 log10(rho)"},
      {"agc_per_db", &K::agc_per_db, "model slope"},
      {"agc_noise_sd", &K::agc_noise_sd, "model"},
      {"agc_dark", &K::agc_dark, "model: no LNB supply or no LNB on the port"},
      {"snr_per_nir", &K::snr_per_nir, "stv0299.c: SNR = 3 (0x5EFF - NIR)"},
      {"snr_nir_ceiling", &K::snr_nir_ceiling, "stv0299.c: 0x5EFF"},
      {"nir", &K::nir, "stv0299.c, stb0899_drv.c: NIR by Es/N0, interpolated in dB"},
      {"nir_jitter", &K::nir_jitter, "model: uniform +-40"},
      {"nir_unlocked_min", &K::nir_unlocked_min, "model: unlocked NIR uniform 13000..20000"},
      {"nir_unlocked_max", &K::nir_unlocked_max, "model"},
      {"snr_blend_sr", &K::snr_blend_sr, "model: blend weight max(SR error / 3 %, offset / capture)"},
      {"ber_at_qef", &K::ber_at_qef, "model: bit error rate at QEF"},
      {"ber_per_db", &K::ber_per_db, "model slope: falling 10^-1.2 per dB"},
      {"ber_window_bytes", &K::ber_window_bytes, "stv0299 register use: 2^18 bytes"},
      {"ber_unlocked", &K::ber_unlocked, "driver: BER read while not locked"},
      {"ucb_unlocked", &K::ucb_unlocked, "driver: uncorrected blocks read while not locked"},
      // --- virtual time per request
      {"read_us", &K::read_us, "two register reads at 100 kHz I2C (status, strength, SNR, BER)"},
      {"set_frontend_us", &K::set_frontend_us, "stv0299.c register writes"},
      {"get_frontend_us", &K::get_frontend_us, "stv0299.c register reads"},
      {"other_request_us", &K::other_request_us, "model: anything else that reaches the driver"},
      {"host_scan_us", &K::host_scan_us, "SI repetition rates: a host service scan of one transponder"},
      {"host_scan_per_service_us", &K::host_scan_per_service_us, "SI repetition rates: per service"},
      {"paint_widget_us", &K::paint_widget_us,
       "model: a repaint a worker's call asks for (not the GUI thread's): clip, fill and frame of a few thousand "
       "pixels in the 8-bit framebuffer by an embedded CPU of 50-100 MHz"},
      {"paint_glyph_us", &K::paint_glyph_us,
       "model: per character of the repainted widget's text: a 20-pixel glyph, ~250 pixels blended from the "
       "glyph cache at ~200 cycles a pixel"},
  };
  return knobs;
}

// Linear search by exact name; nullptr when no entry has it.
const KnobEntry* findKnob(const std::string& name) {
  for (const KnobEntry& e : knobRegistry())
    if (name == e.name) return &e;
  return nullptr;
}

// Only uint64_t entries can match; a double or table member, or one not in the registry, gives "".
const char* knobName(uint64_t Knobs::*field) {
  for (const KnobEntry& e : knobRegistry()) {
    auto* f = std::get_if<uint64_t Knobs::*>(&e.field);
    if (f && *f == field) return e.name;
  }
  return "";
}

namespace {
std::string number(double v) {
  char s[32];
  // %g keeps six significant digits: 0.005 prints "0.005" and 1234567 prints "1.23457e+06".
  std::snprintf(s, sizeof s, "%g", v);
  return s;
}

struct TextOf {
  const Knobs& k;
  std::string operator()(double Knobs::*f) const { return number(k.*f); }
  std::string operator()(uint64_t Knobs::*f) const { return std::to_string(k.*f); }
  std::string operator()(QefTable Knobs::*f) const {
    static const char* const kRates[] = {"?", "1/2", "2/3", "3/4", "4/5", "5/6", "6/7", "7/8", "8/9"};
    std::string out;
    for (const Knobs::QefRow& r : k.*f) {
      if (!out.empty()) out += ", ";
      // Each row prints as rate and Es/N0, for example "1/2 4.1"; an FEC number outside 1..8 shows
      // "?".
      out += (r.fec >= 1 && r.fec <= 8 ? kRates[r.fec] : "?") + std::string(" ") + number(r.esno_db);
    }
    return out;
  }
  std::string operator()(NirTable Knobs::*f) const {
    std::string out;
    for (const Knobs::NirRow& r : k.*f) out += (out.empty() ? "" : ", ") + number(r.esno_db) + " dB " + number(r.nir);
    return out;
  }
  std::string operator()(TimeoutTable Knobs::*f) const {
    std::string out;
    const TimeoutTable& rows = k.*f;
    for (size_t i = 0; i < rows.size(); ++i) {
      if (!out.empty()) out += ", ";
      // Every row except the last shows its symbol-rate bound in MS/s, for example "> 20 MS/s
      // 1000"; the last row is the fallback and prints as "otherwise" with its timeout.
      out += (i + 1 < rows.size() ? "> " + number(rows[i].above_sr / 1e6) + " MS/s " : std::string("otherwise ")) +
             std::to_string(rows[i].timeout_us);
    }
    return out;
  }
};

// Sets the field; returns why it cannot ("" when set).
struct SetTo {
  Knobs& k;
  double v;
  std::string operator()(double Knobs::*f) const {
    // Only NaN and infinities are refused; no range is checked.
    if (!std::isfinite(v)) return "takes a finite number";
    k.*f = v;
    return "";
  }
  std::string operator()(uint64_t Knobs::*f) const {
    // Counts and times: whole, not negative, and short of what a uint64_t holds.
    if (!(v >= 0 && v <= 1.8e19 && v == std::floor(v))) return "takes a whole number >= 0";
    // The 1.8e19 bound lies below 2^64 (about 1.845e19), so the conversion stays in range.
    k.*f = static_cast<uint64_t>(v);
    return "";
  }
  // Catches every table type, which cannot be set from one number; the exact scalar overloads
  // above are preferred over this template.
  template <class Table>
  std::string operator()(Table Knobs::*) const { return "is a table of rows, not a number"; }
};

bool isScalar(const KnobEntry& e) {
  return std::holds_alternative<double Knobs::*>(e.field) || std::holds_alternative<uint64_t Knobs::*>(e.field);
}
}  // namespace

// Renders the value that e points to in k, using the TextOf overload for the entry's field type.
std::string knobText(const Knobs& k, const KnobEntry& e) { return std::visit(TextOf{k}, e.field); }

bool setKnob(Knobs& k, const std::string& name, double value, std::string* why) {
  const KnobEntry* e = findKnob(name);
  // An unknown name is reported the same way as a refused value; on success why receives "".
  std::string refused = e ? std::visit(SetTo{k, value}, e->field) : "is not a knob";
  if (why) *why = refused;
  return refused.empty();
}

// Table knobs are left out, since setKnob refuses them.
std::string scalarKnobNames() {
  std::string out;
  for (const KnobEntry& e : knobRegistry())
    if (isScalar(e)) out += (out.empty() ? "" : ", ") + std::string(e.name);
  return out;
}

std::string knobTableMarkdown() {
  // Renders a default-constructed Knobs, so the table shows default values, not the values of any
  // running box.
  Knobs defaults;
  std::string out = "| Knob | Default | Source |\n|---|---|---|\n";
  for (const KnobEntry& e : knobRegistry())
    out += std::string("| `") + e.name + "` | " + knobText(defaults, e) + " | " + e.source + " |\n";
  return out;
}

}  // namespace emu
