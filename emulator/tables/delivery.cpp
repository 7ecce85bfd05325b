/*
 * Builds the satellite delivery system descriptor for a carrier: deliveryOf gathers the carrier's
 * tuning values, and deliveryDescriptorPayload encodes them through libdvbpsi into the
 * descriptor's 11 payload bytes, with frequency, orbital position and symbol rate as packed BCD.
 * Helpers map code-rate text and roll-off to the descriptor's codes.
 */
#include "emulator/tables/delivery.h"

#include <cmath>
#include <cstdlib>

extern "C" {
#include <dvbpsi/dvbpsi.h>
#include <dvbpsi/descriptor.h>
#include <dvbpsi/dr_43.h>
}

namespace emu::tables {

uint32_t toBcd(uint64_t value, int digits) {
  uint32_t out = 0;
  // The lowest digit goes into the lowest nibble; digits past the count asked for, or past 8, are
  // dropped.
  for (int i = 0; i < digits && i < 8; ++i) {
    out |= static_cast<uint32_t>(value % 10) << (4 * i);
    value /= 10;
  }
  return out;
}

// Units of 10 kHz, rounded: 11727500 kHz gives 1172750, packed as 0x01172750.
uint32_t frequencyField(uint32_t frequency_khz) { return toBcd((frequency_khz + 5) / 10, 8); }

uint16_t orbitalPositionField(int orbital_position) {
  // The magnitude only; the west_east flag carries the side, so 192 gives 0x0192.
  return static_cast<uint16_t>(toBcd(static_cast<uint64_t>(std::abs(orbital_position)), 4));
}

// Units of 100 S/s, rounded: 27500000 gives 275000, packed as 0x275000.
uint32_t symbolRateField(uint32_t symbol_rate) { return toBcd((symbol_rate + 50) / 100, 7); }

uint8_t fecInnerCode(const std::string& fec) {
  static const struct { const char* text; uint8_t code; } codes[] = {
      {"1/2", 1}, {"2/3", 2}, {"3/4", 3}, {"5/6", 4}, {"7/8", 5}, {"8/9", 6},
      {"3/5", 7}, {"4/5", 8}, {"9/10", 9}, {"NONE", 15}};
  for (const auto& c : codes)
    if (fec == c.text) return c.code;
  // Text not in the table, AUTO included, gives 0.
  return 0;
}

uint8_t rolloffCode(double rolloff) {
  if (std::fabs(rolloff - 0.25) < 0.01) return 1;
  if (std::fabs(rolloff - 0.20) < 0.01) return 2;
  // Any other roll-off, 0.35 included, gives 0.
  return 0;
}

std::string fecTextOf(const Carrier& c) {
  if (!c.fec_text.empty()) return c.fec_text;
  static const char* const rates[] = {"AUTO", "1/2", "2/3", "3/4", "4/5", "5/6", "6/7", "7/8", "8/9"};
  // Without list text the API code is mapped back; 0 and codes above 8 give AUTO.
  return c.fec > 0 && c.fec <= 8 ? rates[c.fec] : "AUTO";
}

SatelliteDelivery deliveryOf(const Carrier& c, int orbital_position) {
  SatelliteDelivery d;
  d.frequency_khz = c.frequency_khz;
  d.orbital_position = orbital_position;
  d.polarisation = c.polarisation == Polarisation::Vertical ? DeliveryPolarisation::Vertical
                                                            : DeliveryPolarisation::Horizontal;
  d.dvb_s2 = c.system == DeliverySystem::DvbS2;
  d.rolloff = c.rolloff;
  d.modulation = c.modulation;
  d.symbol_rate = c.symbol_rate;
  d.fec = fecTextOf(c);
  return d;
}

std::array<uint8_t, 11> deliveryDescriptorPayload(const SatelliteDelivery& d) {
  dvbpsi_sat_deliv_sys_dr_t f{};
  f.i_frequency = frequencyField(d.frequency_khz);
  f.i_orbital_position = orbitalPositionField(d.orbital_position);
  f.i_west_east_flag = d.orbital_position >= 0 ? 1 : 0;
  f.i_polarization = static_cast<uint8_t>(d.polarisation);
  // Roll-off and modulation system are set for DVB-S2 only; DVB-S keeps 0 in both.
  f.i_roll_off = d.dvb_s2 ? rolloffCode(d.rolloff) : 0;
  f.i_modulation_system = d.dvb_s2 ? 1 : 0;
  f.i_modulation_type = d.modulation == Modulation::Qpsk ? 1 : d.modulation == Modulation::Psk8 ? 2 : 0;
  f.i_symbol_rate = symbolRateField(d.symbol_rate);
  f.i_fec_inner = fecInnerCode(d.fec);
  std::array<uint8_t, 11> out{};
  dvbpsi_descriptor_t* dr = dvbpsi_GenSatDelivSysDr(&f, false);
  // When no descriptor comes back or its length is not 11, the payload stays all zeros.
  if (dr && dr->i_length == out.size())
    for (size_t i = 0; i < out.size(); ++i) out[i] = dr->p_data[i];
  dvbpsi_DeleteDescriptors(dr);
  return out;
}

}  // namespace emu::tables
