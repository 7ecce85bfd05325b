// The numbers of the Linux DVB API v5 the bridge speaks, as plain constants: the
// v1 headers of the box (host/dvbapi) use the same names for other values, so the
// two sets of headers cannot meet in one file. v5_numbers_check.cpp holds them
// against <linux/dvb/frontend.h>.
#pragma once
#include <cstdint>

namespace emu::bridge::v5 {

// fe_status bits
constexpr uint32_t kHasSignal = 0x01, kHasCarrier = 0x02, kHasViterbi = 0x04, kHasSync = 0x08,
                   kHasLock = 0x10, kTimedOut = 0x20, kReinit = 0x40;

// properties
constexpr uint32_t kTune = 1, kClear = 2, kFrequency = 3, kSymbolRate = 8, kInnerFec = 9, kInversion = 6,
                   kDeliverySystem = 17, kStatSignalStrength = 62, kStatCnr = 63,
                   kStatPostErrorBitCount = 66, kStatPostTotalBitCount = 67, kStatErrorBlockCount = 68;

constexpr uint32_t kSysDvbs = 5;            // SYS_DVBS
constexpr uint32_t kInversionAuto = 2;      // INVERSION_AUTO
constexpr uint32_t kFecNone = 0, kFecAuto = 9;

// fe_sec_voltage, fe_sec_tone_mode: numbered apart from API v1's
constexpr int kVoltage13 = 0, kVoltage18 = 1, kVoltageOff = 2;
constexpr int kToneOn = 0, kToneOff = 1;

// fecap_scale_params
constexpr uint8_t kScaleNotAvailable = 0, kScaleDecibel = 1, kScaleRelative = 2, kScaleCounter = 3;

}  // namespace emu::bridge::v5
