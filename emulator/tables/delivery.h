// The satellite delivery system descriptor (tag 0x43) of ETSI EN 300 468: tuning in BCD.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "emulator/scenario/scenario.h"

namespace emu::tables {

// The descriptor's 2-bit polarisation code: the scenario knows linear only, the descriptor also circular.
enum class DeliveryPolarisation : uint8_t { Horizontal = 0, Vertical = 1, CircularLeft = 2, CircularRight = 3 };

struct SatelliteDelivery {
  uint32_t frequency_khz = 0;
  int orbital_position = 0;      // tenths of a degree, east positive
  DeliveryPolarisation polarisation = DeliveryPolarisation::Horizontal;
  bool dvb_s2 = false;
  double rolloff = 0.35;         // DVB-S2 only; DVB-S always says 0.35
  Modulation modulation = Modulation::Qpsk;
  uint32_t symbol_rate = 0;      // symbols per second
  std::string fec = "AUTO";      // "3/4", "9/10", ...
};

// `value` as `digits` binary-coded decimal digits; higher digits are cut off.
uint32_t toBcd(uint64_t value, int digits);
// The descriptor's fields as EN 300 468 packs them (BCD frequency in 10 kHz, position in 0.1°,
// symbol rate in 100 S/s, rounded to nearest).
uint32_t frequencyField(uint32_t frequency_khz);
uint16_t orbitalPositionField(int orbital_position);
uint32_t symbolRateField(uint32_t symbol_rate);
uint8_t fecInnerCode(const std::string& fec);   // 0 not defined (AUTO, unknown), 15 no convolutional coding
uint8_t rolloffCode(double rolloff);            // 0.35 -> 0, 0.25 -> 1, 0.20 -> 2

SatelliteDelivery deliveryOf(const Carrier& carrier, int orbital_position);
// The 11 payload bytes of the descriptor, made by libdvbpsi's generator.
std::array<uint8_t, 11> deliveryDescriptorPayload(const SatelliteDelivery& d);

// The code rate a carrier is announced with: its list's text, else the API code's, else AUTO.
std::string fecTextOf(const Carrier& carrier);

}  // namespace emu::tables
