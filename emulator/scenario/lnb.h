// The LNB of a satellite: its oscillators, band switch and the polarisation kind of the
// dish, and the arithmetic from a dish frequency to the tuner's IF that follows from them.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace emu {

// IF window of the tuner behind the LNB (kHz); Knobs starts from the same figures.
constexpr uint32_t kIfMinKhz = 950000;
constexpr uint32_t kIfMaxKhz = 2150000;

// A custom LNB whose low oscillator lies below this is a C-band one: above its band, IF = LO - f.
constexpr uint32_t kCBandOscillatorMaxKhz = 7000000;

enum class LnbKind {
  Universal,   // 9 750 / 10 600 MHz, band switch at 11 700 MHz by the 22 kHz tone
  Single,      // one oscillator below the band (10 750, 11 250, 11 300 MHz ...): no band switch
  CBand,       // one oscillator above the band (5 150 MHz): IF = LO - f, spectrum inverted
  Custom,      // oscillators and threshold as given (below the band, or above it under 7 000 MHz)
};

// Linear: 13 V vertical, 18 V horizontal. Circular: 13 V right hand, 18 V left hand.
enum class PolarisationKind { Linear, Circular };

struct Lnb {
  LnbKind kind = LnbKind::Universal;
  uint32_t lof_low_khz = 9750000;
  uint32_t lof_high_khz = 10600000;
  uint32_t threshold_khz = 11700000;   // above it: high band (tone on)
};

Lnb universalLnb();
Lnb singleLnb(uint32_t lof_khz);          // threshold at the top of its reach: the tone stays off
Lnb cbandLnb(uint32_t lof_khz = 5150000);
Lnb customLnb(uint32_t lof_low_khz, uint32_t lof_high_khz, uint32_t threshold_khz);

// How the box tunes a dish frequency through this LNB.
struct LnbTuning {
  bool high_band = false;    // tone on
  uint32_t lo_khz = 0;       // the oscillator used
  int64_t if_khz = 0;        // IF the tuner is set to; may lie outside the window
  bool inverted = false;     // LO above the carrier: IF = LO - f, spectrum inverted
};
LnbTuning tuningFor(const Lnb& lnb, uint32_t frequency_khz);
bool isInverted(const Lnb& lnb);
// The dish frequency an IF stands for on the given band.
int64_t dishFrequencyKhz(const Lnb& lnb, bool high_band, int64_t if_khz);

struct FrequencyRange {
  uint32_t low_khz = 0, high_khz = 0;
  bool contains(uint32_t khz) const { return khz >= low_khz && khz <= high_khz; }
};
// Dish frequencies whose IF falls in the tuner's window.
FrequencyRange reachOf(const Lnb& lnb, uint32_t if_min_khz = kIfMinKhz, uint32_t if_max_khz = kIfMaxKhz);

// "universal", "single 10750 MHz", "C band 5150 MHz", "custom 9750/10600 MHz, threshold 11700 MHz".
std::string lnbName(const Lnb& lnb);
// The dvbv5 LNB name libdvbv5 knows for it ("UNIVERSAL", "L10750", "DBS", "C-BAND"); empty when none fits.
std::string dvbv5LnbName(const Lnb& lnb);
// Command-line form: "universal", "single" (10750), "single:11250", "cband" (5150), "cband:5750",
// "9750,10600,11700" (custom, MHz). None and why when unreadable.
std::optional<Lnb> lnbFromText(const std::string& text, std::string* why);

// What the satellite's LNB and dish receive; list entries outside it are left out.
struct Reception {
  Lnb lnb;
  PolarisationKind polarisation = PolarisationKind::Linear;
  // Empty when the LNB receives the frequency, otherwise why not.
  std::string refuses(uint32_t frequency_khz) const;
};

const char* polarisationKindName(PolarisationKind k);   // "linear" / "circular"

}  // namespace emu
