// The plug-in's DVB API v1 requests in the words of a DVB API v5 frontend, as pure
// functions: tuning properties, the SEC sequence as v5 steps, status bits, readings.
// Nothing here touches a device; bridge.cpp does, with what these give.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "emulator/bridge/v5_types.h"
#include "host/dvbapi/frontend.h"
#include "host/dvbapi/sec.h"

namespace emu::bridge {

// FE_SET_FRONTEND: DVB-S, the IF in kHz as the plug-in set it, inversion auto, the
// symbol rate, the code rate (v1 0, which the box's drivers search, becomes auto),
// then DTV_TUNE.
std::vector<Property> tuningProperties(const FrontendParameters& p);
uint32_t fecToV5(int v1_fec);
int fecToV1(uint32_t v5_fec);      // code rates v1 has no name for (3/5, 9/10...) read as auto
// FE_GET_FRONTEND: the v5 tuning read back into the v1 block; the rest of the union
// is left as it was.
void fillFrontend(uint32_t frequency_khz, uint32_t inversion, uint32_t symbol_rate, uint32_t fec,
                  FrontendParameters* p);

// One step of a SEC sequence on a v5 frontend.
struct SecStep {
  enum Kind { Voltage, Tone, MasterCommand, Wait };
  Kind kind = Wait;
  int value = 0;                    // v5 voltage or tone; Wait: milliseconds
  std::array<uint8_t, 6> msg{};     // MasterCommand: E0, address, command, parameters
  uint8_t len = 0;
  bool operator==(const SecStep& o) const {
    return kind == o.kind && value == o.value && msg == o.msg && len == o.len;
  }
};

// What a v1 SEC_SEND_SEQUENCE becomes. error: -errno when the sequence is refused
// whole (nothing is sent); skipped: what was left out, one line each (logged once).
struct SecPlan {
  int error = 0;
  std::vector<SecStep> steps;
  std::vector<std::string> skipped;
};

// The DiSEqC 1.0 order: tone off while the bus talks, the LNB voltage and 15 ms for
// it to settle, each committed-switch command followed by 15 ms (PAUSE commands wait
// as asked, at most 10 s), then the continuous tone asked for. Only committed-switch
// commands (E0 1x 38 with one parameter) are sent; anything else (uncommitted and
// other DiSEqC messages, VSEC, tone bursts) is skipped and named.
SecPlan secPlan(const secCmdSequence& seq);
constexpr int kSecSettleMs = 15;

// SEC_SET_VOLTAGE and SEC_SET_TONE alone (API v1 values): the v5 value, or -errno.
// 13.5 V and 18.5 V are sent as 13 V and 18 V (*note says so); the low-tension
// setting has no v5 counterpart (-EOPNOTSUPP, nothing sent).
int voltageToV5(int v1_voltage, std::string* note);
int toneToV5(int v1_tone);

// Status: while the acquisition runs the v1 driver answers 0, as the box's does; it
// counts as over at LOCK, at FE_TIMEDOUT, or once the box's search time-out for the
// symbol rate has passed since DTV_TUNE. Then POWER and TUNER_HAS_LOCK, and SIGNAL,
// CARRIER, VITERBI, SYNC, LOCK moved to their v1 places.
bool attemptOver(uint32_t v5_status, uint64_t since_tune_us, uint64_t timeout_us);
uint32_t v1Status(uint32_t v5_status, bool attempt_over);

// SNR on 0..65535 from DTV_STAT_CNR. Decibel: through the box demodulator's own
// noise indicator curve, 3 * (0x5EFF - NIR(dB)), so a lock threshold in percent means
// what it meant on the box; relative: as given (capped at 65535). Not available or a
// counter: none (the legacy FE_READ_SNR, else 0).
std::optional<uint16_t> snrFromCnr(const Stat& s);
// Strength on 0..65535 from DTV_STAT_SIGNAL_STRENGTH. Decibel (dBm): -100 dBm is 0,
// -20 dBm is 65535, linear between; relative: as given. Otherwise none (legacy, else 0).
std::optional<uint16_t> strengthFromStat(const Stat& s);
// BER as the box counts it: bit errors per 2^21 bits (its 2^18-byte window), from the
// growth of the post-Viterbi error and total bit counters since the last reading.
// None when the counters are not counters or did not grow (legacy FE_READ_BER, else 0).
std::optional<uint32_t> berFromCounts(const Stat& prev_errors, const Stat& prev_total, const Stat& errors,
                                      const Stat& total);

}  // namespace emu::bridge
