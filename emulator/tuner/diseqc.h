// The DiSEqC 1.0 bytes the emulated switch understands and the host's tune() sends.
#pragma once
#include <cstdint>

namespace emu::diseqc {

constexpr uint8_t kFramingCommandNoReply = 0xE0;   // from the master, no reply expected
constexpr uint8_t kAddressAnyLnbOrSwitch = 0x10;   // any LNB, switcher or SMATV
constexpr uint8_t kAddressFamilyMask = 0xF0;       // 0x1x: every LNB and switch address
constexpr uint8_t kCommandWriteN0 = 0x38;          // write port group 0: committed switch

// Committed-switch data byte: high nibble 1111 clears all four bits, then
// bits 3-2 the position (port), bit 1 the polarisation (1 = horizontal, 18 V),
// bit 0 the band (1 = high, 22 kHz).
constexpr uint8_t kWriteN0ClearAll = 0xF0;
constexpr uint8_t committedSwitchByte(int port, bool horizontal, bool high_band) {
  return static_cast<uint8_t>(kWriteN0ClearAll | ((port * 4) & 0x0C) | (horizontal ? 0x02 : 0) |
                              (high_band ? 0x01 : 0));
}
constexpr int portOfSwitchByte(uint8_t data) { return (data >> 2) & 3; }

}  // namespace emu::diseqc
