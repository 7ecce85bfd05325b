// The host's own tunings (zaps, service scans) through the bridge, built the way the
// box's software builds them: the satellite's LNB picks band and IF, the voltage the
// polarisation, one committed-switch command the port.
#pragma once
#include <cstdint>

#include "emulator/scenario/scenario.h"
#include "host/dvbapi/frontend.h"
#include "host/dvbapi/sec.h"

namespace emu::bridge {

class Bridge;

struct HostTuning {
  FrontendParameters parameters{};
  secCommand command{};
  secCmdSequence sequence{};   // points at command: copy with care
};

// IF = |dish - LO| in kHz, tone on in the high band (dish above the threshold),
// 13 V vertical / 18 V horizontal, E0 10 38 F0|port<<2|H<<1|high.
HostTuning hostTuning(const Satellite& sat, uint32_t frequency_khz, Polarisation pol, uint32_t symbol_rate,
                      int fec);

// Sends a host tuning through the bridge: the SEC sequence, then the frontend. 0 or the
// frontend's -errno; a failing SEC sequence is not fatal (ENODEV is).
int tuneThrough(Bridge& b, const Satellite& sat, uint32_t frequency_khz, Polarisation pol, uint32_t symbol_rate,
                int fec);

}  // namespace emu::bridge
