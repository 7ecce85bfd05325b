#include "emulator/bridge/host_tuning.h"

#include <cerrno>
#include <cstdlib>

#include "emulator/bridge/bridge.h"

namespace emu::bridge {

HostTuning hostTuning(const Satellite& sat, uint32_t frequency_khz, Polarisation pol, uint32_t symbol_rate,
                      int fec) {
  HostTuning t;
  bool high = frequency_khz > sat.lnb.threshold_khz;
  int64_t lo = high ? sat.lnb.lof_high_khz : sat.lnb.lof_low_khz;
  bool horizontal = pol == Polarisation::Horizontal;
  t.parameters.Frequency = static_cast<uint32_t>(std::llabs(static_cast<int64_t>(frequency_khz) - lo));
  t.parameters.Inversion = INVERSION_AUTO;
  t.parameters.u.qpsk.SymbolRate = symbol_rate;
  t.parameters.u.qpsk.FEC_inner = static_cast<CodeRate>(fec);
  t.command.type = SEC_CMDTYPE_DISEQC;
  t.command.u.diseqc.framing = 0xE0;
  t.command.u.diseqc.addr = 0x10;
  t.command.u.diseqc.cmd = 0x38;
  t.command.u.diseqc.numParams = 1;
  t.command.u.diseqc.params[0] =
      static_cast<uint8_t>(0xF0 | ((sat.diseqc_port * 4) & 0x0C) | (horizontal ? 0x02 : 0) | (high ? 0x01 : 0));
  t.sequence.voltage = horizontal ? SEC_VOLTAGE_18 : SEC_VOLTAGE_13;
  t.sequence.miniCommand = SEC_MINI_NONE;
  t.sequence.continuousTone = high ? SEC_TONE_ON : SEC_TONE_OFF;
  t.sequence.numCommands = 1;
  t.sequence.commands = &t.command;
  return t;
}

int tuneThrough(Bridge& b, const Satellite& sat, uint32_t frequency_khz, Polarisation pol, uint32_t symbol_rate,
                int fec) {
  HostTuning t = hostTuning(sat, frequency_khz, pol, symbol_rate, fec);
  t.sequence.commands = &t.command;   // the copy's own command
  // A failed DiSEqC command leaves the switch where it was, which may well be right:
  // the tuning goes on and the lock decides (the adapter gone ends it).
  int sec = b.secRequest(SEC_SEND_SEQUENCE, &t.sequence);
  if (sec == -ENODEV) return sec;
  return b.frontendRequest(FE_SET_FRONTEND, &t.parameters);
}

}  // namespace emu::bridge
