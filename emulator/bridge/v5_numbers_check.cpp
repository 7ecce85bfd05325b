// v5_numbers.h against the kernel's own header.
#include <linux/dvb/frontend.h>

#include "emulator/bridge/v5_numbers.h"

namespace v5 = emu::bridge::v5;

// A mismatch fails the build, so a v5 constant that drifts from the kernel header is caught before
// the bridge can send a wrong number.
static_assert(v5::kHasSignal == FE_HAS_SIGNAL && v5::kHasCarrier == FE_HAS_CARRIER, "");
static_assert(v5::kHasViterbi == FE_HAS_VITERBI && v5::kHasSync == FE_HAS_SYNC, "");
static_assert(v5::kHasLock == FE_HAS_LOCK && v5::kTimedOut == FE_TIMEDOUT && v5::kReinit == FE_REINIT, "");
// Property numbers are what FE_SET_PROPERTY and FE_GET_PROPERTY carry in cmd; each property
// constant of v5_numbers.h is held here.
static_assert(v5::kTune == DTV_TUNE && v5::kClear == DTV_CLEAR && v5::kFrequency == DTV_FREQUENCY, "");
static_assert(v5::kSymbolRate == DTV_SYMBOL_RATE && v5::kInnerFec == DTV_INNER_FEC, "");
static_assert(v5::kInversion == DTV_INVERSION && v5::kDeliverySystem == DTV_DELIVERY_SYSTEM, "");
static_assert(v5::kStatSignalStrength == DTV_STAT_SIGNAL_STRENGTH && v5::kStatCnr == DTV_STAT_CNR, "");
static_assert(v5::kStatPostErrorBitCount == DTV_STAT_POST_ERROR_BIT_COUNT, "");
static_assert(v5::kStatPostTotalBitCount == DTV_STAT_POST_TOTAL_BIT_COUNT, "");
static_assert(v5::kStatErrorBlockCount == DTV_STAT_ERROR_BLOCK_COUNT, "");
static_assert(v5::kSysDvbs == SYS_DVBS && v5::kInversionAuto == INVERSION_AUTO, "");
static_assert(v5::kFecNone == FEC_NONE && v5::kFecAuto == FEC_AUTO, "");
// Voltage and tone are numbered apart from API v1, so these hold the v5 side that voltageToV5 and
// toneToV5 return.
static_assert(v5::kVoltage13 == SEC_VOLTAGE_13 && v5::kVoltage18 == SEC_VOLTAGE_18, "");
static_assert(v5::kVoltageOff == SEC_VOLTAGE_OFF, "");
static_assert(v5::kToneOn == SEC_TONE_ON && v5::kToneOff == SEC_TONE_OFF, "");
// The scale values decide which conversion snrFromCnr, strengthFromStat and berFromCounts apply.
static_assert(v5::kScaleNotAvailable == FE_SCALE_NOT_AVAILABLE && v5::kScaleDecibel == FE_SCALE_DECIBEL, "");
static_assert(v5::kScaleRelative == FE_SCALE_RELATIVE && v5::kScaleCounter == FE_SCALE_COUNTER, "");
