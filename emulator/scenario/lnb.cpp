/*
 * Builds the LNB kinds, turns a dish frequency into the tuner's IF and back through the chosen
 * oscillator, and gives the dish frequencies an LNB can reach. tuningFor picks the band by the
 * threshold and the sign of the IF by isInverted; dishFrequencyKhz reverses that, and
 * Reception::refuses combines tuningFor and reachOf to decide which list entries are kept.
 * lnbFromText reads the command-line form.
 */
#include <emulator/scenario/lnb.h>

#include <cstdio>
#include <cstdlib>
#include <emulator/scenario/text.h>

namespace emu {

Lnb universalLnb() { return Lnb{}; }

// The threshold lies at the oscillator plus 2 150 MHz, so any frequency above it already has an IF
// outside the window; both oscillators are equal, so the band choice changes nothing.
Lnb singleLnb(uint32_t lof_khz) { return Lnb{LnbKind::Single, lof_khz, lof_khz, lof_khz + kIfMaxKhz}; }

Lnb cbandLnb(uint32_t lof_khz) { return Lnb{LnbKind::CBand, lof_khz, lof_khz, lof_khz}; }

Lnb customLnb(uint32_t lof_low_khz, uint32_t lof_high_khz, uint32_t threshold_khz) {
  return Lnb{LnbKind::Custom, lof_low_khz, lof_high_khz, threshold_khz};
}

// C-band oscillators (5 150, 5 750 MHz) sit above their band; Ku and Ka ones below theirs.
bool isInverted(const Lnb& lnb) {
  // A custom LNB counts as inverted only when its low oscillator is below 7 000 MHz.
  return lnb.kind == LnbKind::CBand || (lnb.kind == LnbKind::Custom && lnb.lof_low_khz < kCBandOscillatorMaxKhz);
}

LnbTuning tuningFor(const Lnb& lnb, uint32_t frequency_khz) {
  LnbTuning t;
  // Universal example: 11 778 MHz is above 11 700, so high band, LO 10 600 MHz, IF 1 178 MHz. C
  // band at 5 150 MHz and a 3 800 MHz carrier: IF = 5 150 - 3 800 = 1 350 MHz.
  t.high_band = frequency_khz > lnb.threshold_khz;
  t.lo_khz = t.high_band ? lnb.lof_high_khz : lnb.lof_low_khz;
  t.inverted = isInverted(lnb);
  // int64_t keeps a negative IF, from a frequency on the wrong side of the oscillator, instead of
  // wrapping the unsigned subtraction.
  t.if_khz = t.inverted ? int64_t(t.lo_khz) - frequency_khz : int64_t(frequency_khz) - t.lo_khz;
  return t;
}

int64_t dishFrequencyKhz(const Lnb& lnb, bool high_band, int64_t if_khz) {
  int64_t lo = high_band ? lnb.lof_high_khz : lnb.lof_low_khz;
  return isInverted(lnb) ? lo - if_khz : lo + if_khz;
}

FrequencyRange reachOf(const Lnb& lnb, uint32_t if_min_khz, uint32_t if_max_khz) {
  FrequencyRange r;
  if (isInverted(lnb)) {
    // Inverted reach is the oscillator minus the window: 5 150 MHz gives 3 000 to 4 200 MHz. The 0
    // guards stop unsigned wrap when the oscillator lies below the window.
    r.low_khz = lnb.lof_low_khz > if_max_khz ? lnb.lof_low_khz - if_max_khz : 0;
    r.high_khz = lnb.lof_low_khz > if_min_khz ? lnb.lof_low_khz - if_min_khz : 0;
    return r;
  }
  // Low band from its oscillator up, high band (when there is one) up to its oscillator plus the window.
  bool two_bands = lnb.lof_high_khz != lnb.lof_low_khz;
  // Universal: 9 750 + 950 = 10 700 MHz up to 10 600 + 2 150 = 12 750 MHz.
  r.low_khz = lnb.lof_low_khz + if_min_khz;
  r.high_khz = (two_bands ? lnb.lof_high_khz : lnb.lof_low_khz) + if_max_khz;
  return r;
}

std::string lnbName(const Lnb& lnb) {
  char b[96];
  switch (lnb.kind) {
    case LnbKind::Universal: return "universal";
    // %g drops trailing zeros: 10 750 000 kHz prints as "10750".
    case LnbKind::Single: std::snprintf(b, sizeof b, "single %g MHz", lnb.lof_low_khz / 1000.0); return b;
    case LnbKind::CBand: std::snprintf(b, sizeof b, "C band %g MHz", lnb.lof_low_khz / 1000.0); return b;
    case LnbKind::Custom:
      std::snprintf(b, sizeof b, "custom %g/%g MHz, threshold %g MHz", lnb.lof_low_khz / 1000.0,
                    lnb.lof_high_khz / 1000.0, lnb.threshold_khz / 1000.0);
      return b;
  }
  return "?";
}

std::string dvbv5LnbName(const Lnb& lnb) {
  switch (lnb.kind) {
    case LnbKind::Universal: return "UNIVERSAL";
    case LnbKind::Single:
      if (lnb.lof_low_khz == 10700000) return "L10700";
      if (lnb.lof_low_khz == 10750000) return "L10750";
      if (lnb.lof_low_khz == 11250000) return "DBS";
      if (lnb.lof_low_khz == 11300000) return "L11300";
      return {};
    case LnbKind::CBand: return lnb.lof_low_khz == 5150000 ? "C-BAND" : std::string();
    case LnbKind::Custom: return {};
  }
  return {};
}

namespace {
// A whole number of MHz between 1 000 and 20 000, as kHz.
std::optional<uint32_t> oscillatorMhz(const std::string& s) {
  auto v = text::toUnsigned(text::trim(s));
  if (!v || *v < 1000 || *v > 20000) return std::nullopt;
  // "11250" gives 11 250 000 kHz; decimals and values outside 1 000..20 000 fail.
  return static_cast<uint32_t>(*v * 1000);
}
}  // namespace

std::optional<Lnb> lnbFromText(const std::string& input, std::string* why) {
  std::string t = text::trim(input);
  // kind is the part before ':', or the whole text; lo is empty when there is no ':'.
  std::string kind = t.substr(0, t.find(':'));
  std::string lo = t.find(':') == std::string::npos ? std::string() : t.substr(t.find(':') + 1);
  auto fail = [&](const std::string& w) -> std::optional<Lnb> {
    if (why) *why = w;
    return std::nullopt;
  };
  if (t == "universal") return universalLnb();
  if (kind == "single" || kind == "cband") {
    uint32_t khz = kind == "single" ? 10750000 : 5150000;
    // Without ':' the default oscillator stays: 10 750 MHz for single, 5 150 MHz for C band.
    if (t.find(':') != std::string::npos) {
      auto v = oscillatorMhz(lo);
      if (!v) return fail("'" + lo + "' is not an oscillator of 1000 to 20000 MHz");
      khz = *v;
    }
    return kind == "single" ? singleLnb(khz) : cbandLnb(khz);
  }
  auto parts = text::split(t, ',');
  if (parts.size() == 3) {
    auto low = oscillatorMhz(parts[0]), high = oscillatorMhz(parts[1]), threshold = oscillatorMhz(parts[2]);
    if (!low || !high || !threshold) return fail("'" + t + "': oscillators and threshold are whole MHz, 1000 to 20000");
    if (*low > *high) return fail("'" + t + "': the low-band oscillator lies above the high-band one");
    return customLnb(*low, *high, *threshold);
  }
  return fail("'" + t + "' is none of universal, single[:MHZ], cband[:MHZ], LOW,HIGH,THRESHOLD (MHz)");
}

std::string Reception::refuses(uint32_t frequency_khz) const {
  LnbTuning t = tuningFor(lnb, frequency_khz);
  // Example: 12 800 MHz on a universal LNB tunes high band at IF 2 200 MHz, above 2 150, so it is
  // refused with the 10 700-12 750 MHz reach in the message.
  if (t.if_khz >= kIfMinKhz && t.if_khz <= kIfMaxKhz) return {};
  FrequencyRange r = reachOf(lnb);
  char b[160];
  std::snprintf(b, sizeof b, "outside the %g-%g MHz a %s LNB receives", r.low_khz / 1000.0, r.high_khz / 1000.0,
                lnbName(lnb).c_str());
  return b;
}

const char* polarisationKindName(PolarisationKind k) { return k == PolarisationKind::Circular ? "circular" : "linear"; }

}  // namespace emu
