// Plain values exchanged with a v5 frontend, free of either API's headers.
#pragma once
#include <cstdint>

namespace emu::bridge {

// One v5 property to set: command and value (frequencies in kHz, rates in symbols/s).
struct Property {
  uint32_t cmd = 0;
  uint32_t data = 0;
  bool operator==(const Property& o) const { return cmd == o.cmd && data == o.data; }
};

// One DTV_STAT_* value as the driver gives it.
struct Stat {
  uint8_t scale = 0;                // FE_SCALE_*
  int64_t svalue = 0;               // decibel: 0.001 dB (CNR) or 0.001 dBm (strength)
  uint64_t uvalue = 0;              // relative: 0..65535; counter: a count
};

}  // namespace emu::bridge
