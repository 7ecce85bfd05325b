// What the three parts of emu::Tuner share (tuner_signal.cpp, tuner_requests.cpp,
// tuner_host.cpp). Not for use outside the tuner.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "emulator/scenario/scenario.h"
#include "host/dvbapi/sec.h"

namespace emu::tuner_detail {

inline bool powersLnb(secVoltage v) {
  return v == SEC_VOLTAGE_13 || v == SEC_VOLTAGE_13_5 || v == SEC_VOLTAGE_18 || v == SEC_VOLTAGE_18_5;
}
inline Polarisation polarisationOf(secVoltage v) {
  return (v == SEC_VOLTAGE_13 || v == SEC_VOLTAGE_13_5) ? Polarisation::Vertical : Polarisation::Horizontal;
}
inline double dbToLinear(double db) { return std::pow(10.0, db / 10); }
// Enum fields come from the caller's memory and may hold anything: read them raw.
template <class E>
int32_t raw(const E& field) {
  static_assert(sizeof(E) == sizeof(int32_t), "32-bit field");
  int32_t v;
  std::memcpy(&v, &field, sizeof v);
  return v;
}
inline uint16_t clip16(double v) { return static_cast<uint16_t>(std::clamp(std::lround(v), 0L, 65535L)); }

// Noise kinds, kept apart in the hashes.
enum : unsigned { kAgcNoise = 1, kSnrUnlocked, kSnrJitter, kCarrierDraw, kLockDraw, kBerNoise, kLockPasses };

}  // namespace emu::tuner_detail
