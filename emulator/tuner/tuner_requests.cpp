// emu::Tuner, the requests: each validates, changes the state, records itself and
// charges its cost (request_table.cpp).
#include "emulator/tuner/tuner.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "emulator/tuner/diseqc.h"
#include "emulator/tuner/prng.h"
#include "emulator/tuner/request_table.h"
#include "emulator/tuner/rf_model.h"
#include "emulator/tuner/tuner_internal.h"

namespace emu {

using namespace tuner_detail;

namespace {
// The request's name from its table row, used as the label in the request log.
const char* nameOf(unsigned long request) { return requestRow(request)->name; }
// The request's charge: the Knobs field that its table row's member pointer names.
uint64_t costOf(unsigned long request, const Knobs& k) { return k.*(requestRow(request)->cost); }
}  // namespace

// Appends one entry to the request log, and only while requests_ is enabled. The entry is a
// snapshot taken after the request ran: the status at t, power and polarisation from the voltage,
// band from the tone, and the origin scope. Satellite fields are filled only when a satellite is
// wired to the current port. The dish frequency is filled only once a tuning exists.
void Tuner::recordLocked(const char* request, uint64_t t, int64_t value, int result) {
  if (!requests_.enabled()) return;
  RequestRecord r;
  r.time_us = t;
  r.request = request;
  r.value = value;
  r.result = result;
  r.status = statusAtLocked(t);
  // Stored in ksps: for example, 27500000 becomes 27500.
  r.symbol_rate_ksps = state_.symbol_rate / 1e3;
  r.powered = powersLnb(state_.voltage);
  r.polarisation = polarisationOf(state_.voltage);
  r.high_band = state_.tone;
  r.origin = RequestOriginScope::current();
  int si = satelliteOnPortLocked(state_.port);
  if (si >= 0) {
    const Satellite& sat = scenario_->satellites[si];
    r.on_satellite = true;
    r.orbital_position = sat.orbital_position;
    if (state_.tuned) {
      // Nominal LO, as the plug-in computed the IF; a C-band LNB's LO above the band inverts.
      r.frequency_mhz = dishFrequencyKhz(sat.lnb, state_.tone, state_.if_khz) / 1e3;
    }
  }
  requests_.add(r);
}

// Checks the IF window and the inversion and FEC enum ranges before changing anything, so a
// rejected call leaves state_ as it was and returns -EINVAL. On success, acquisition restarts
// after the request's own cost has elapsed.
int Tuner::setFrontendLocked(const FrontendParameters& p, uint64_t now) {
  if (p.Frequency < knobs_.if_min_khz || p.Frequency > knobs_.if_max_khz) return -EINVAL;
  // Read through raw(), so an out-of-range enum from the caller is compared as a plain integer.
  int32_t inversion = raw(p.Inversion), fec = raw(p.u.qpsk.FEC_inner);
  if (inversion < INVERSION_OFF || inversion > INVERSION_AUTO) return -EINVAL;
  if (fec < FEC_NONE || fec > FEC_AUTO) return -EINVAL;
  state_.tuned = true;
  state_.if_khz = p.Frequency;
  state_.inversion = inversion;
  state_.symbol_rate = p.u.qpsk.SymbolRate;
  state_.fec = fec;
  retuneLocked(now + costOf(FE_SET_FRONTEND, knobs_));
  return 0;
}

// The record uses the time taken before the charge. The clock advances by the cost even when the
// parameters are rejected.
int Tuner::setFrontend(const FrontendParameters& p) {
  int r;
  {
    std::lock_guard<std::mutex> l(mutex_);
    uint64_t t = clock_.now();
    r = setFrontendLocked(p, t);
    recordLocked(nameOf(FE_SET_FRONTEND), t, p.Frequency, r);
    clock_.advance(costOf(FE_SET_FRONTEND, knobs_));
  }
  clock_.pace();
  return r;
}

// Reports the programmed tuning, corrected toward the real carrier only while locked. The offset,
// signed by the LNB image, is rounded to whole offset_step_khz steps. For example, an offset of
// 1300 kHz with a 125 kHz step gives 10 steps, so 1250 kHz is added. The symbol rate becomes the
// carrier's, rounded to sr_report_step. A null out is still logged as -EFAULT and still charged.
int Tuner::getFrontend(FrontendParameters* out) {
  FrontendParameters p;
  std::memset(&p, 0, sizeof p);
  {
    std::lock_guard<std::mutex> l(mutex_);
    uint64_t t = clock_.now();
    p.Frequency = state_.if_khz;
    p.Inversion = static_cast<SpectralInversion>(state_.inversion);
    p.u.qpsk.SymbolRate = state_.symbol_rate;
    p.u.qpsk.FEC_inner = static_cast<CodeRate>(state_.fec);
    if (lockAtLocked(t)) {
      const Carrier& c = scenario_->satellites[view_.candidate.satellite].carriers[view_.candidate.carrier];
      double steps = std::round(view_.image * view_.offset_khz / knobs_.offset_step_khz);
      p.Frequency = static_cast<uint32_t>(std::llround(state_.if_khz + steps * knobs_.offset_step_khz));
      p.u.qpsk.SymbolRate =
          static_cast<uint32_t>(std::llround(c.symbol_rate / knobs_.sr_report_step) * knobs_.sr_report_step);
      // A carrier FEC of 0 leaves the programmed FEC in the answer.
      if (c.fec) p.u.qpsk.FEC_inner = static_cast<CodeRate>(c.fec);
    }
    recordLocked(nameOf(FE_GET_FRONTEND), t, p.Frequency, out ? 0 : -EFAULT);
    clock_.advance(costOf(FE_GET_FRONTEND, knobs_));
  }
  clock_.pace();
  if (!out) return -EFAULT;
  *out = p;
  return 0;
}

// Checks every field before touching state. The command walk works on local copies of port and
// switch byte, so a bad command partway through leaves state_ unchanged. *cost is set first, so
// callers charge the base cost even on failure, plus any pauses walked before the error.
int Tuner::sendSequenceLocked(const secCmdSequence& seq, uint64_t now, uint64_t* cost) {
  *cost = costOf(SEC_SEND_SEQUENCE, knobs_);
  int32_t voltage = raw(seq.voltage), mini = raw(seq.miniCommand), tone_mode = raw(seq.continuousTone);
  if (voltage < SEC_VOLTAGE_OFF || voltage > SEC_VOLTAGE_18_5) return -EINVAL;
  if (mini < SEC_MINI_NONE || mini > SEC_MINI_B) return -EINVAL;
  if (tone_mode != SEC_TONE_ON && tone_mode != SEC_TONE_OFF) return -EINVAL;
  // A negative count, or one above sec_max_commands, is rejected. Zero commands is allowed and
  // still applies voltage, tone and tone burst.
  if (seq.numCommands < 0 || static_cast<uint64_t>(seq.numCommands) > knobs_.sec_max_commands) return -EINVAL;
  if (seq.numCommands > 0 && !seq.commands) return -EFAULT;
  int port = state_.port;
  int switch_byte = state_.last_switch_byte;
  for (int i = 0; i < seq.numCommands; ++i) {
    const secCommand& c = seq.commands[i];
    switch (raw(c.type)) {
      case SEC_CMDTYPE_DISEQC:
      case SEC_CMDTYPE_DISEQC_RAW: {
        const secDiseqcCmd& d = c.u.diseqc;
        // The parameter count is checked against the array size before params is read.
        if (d.numParams > SEC_MAX_DISEQC_PARAMS) return -EINVAL;
        // Committed switch (Write N0) to any LNB or switch of the 0x1x family.
        if ((d.addr & diseqc::kAddressFamilyMask) == diseqc::kAddressAnyLnbOrSwitch &&
            d.cmd == diseqc::kCommandWriteN0 && d.numParams >= 1) {
          // A later Write N0 in the same sequence overrides an earlier one.
          port = diseqc::portOfSwitchByte(d.params[0]);
          switch_byte = d.params[0];
        }
        break;
      }
      case SEC_CMDTYPE_VSEC:
        break;
      case SEC_CMDTYPE_PAUSE:
        *cost += std::min<uint64_t>(c.u.pause, knobs_.sec_pause_max_ms) * 1000;   // ms
        break;
      default:
        return -EINVAL;
    }
  }
  // The tone burst after the message picks satellite A or B.
  if (mini == SEC_MINI_A) port = 0;
  if (mini == SEC_MINI_B) port = 1;
  bool tone = tone_mode == SEC_TONE_ON;
  // The switch byte is kept even when nothing else changes.
  state_.last_switch_byte = switch_byte;
  // Acquisition restarts only on an actual change, so resending the same sequence neither restarts
  // the demodulator nor opens a new attempt record.
  if (port != state_.port || tone != state_.tone || voltage != state_.voltage) {
    state_.port = port;
    state_.tone = tone;
    state_.voltage = static_cast<secVoltage>(voltage);
    retuneLocked(now + *cost);   // the demodulator starts again on the new signal
  }
  return 0;
}

int Tuner::sendSequence(const secCmdSequence& seq) {
  int r;
  {
    std::lock_guard<std::mutex> l(mutex_);
    uint64_t cost = 0;
    uint64_t t = clock_.now();
    r = sendSequenceLocked(seq, t, &cost);
    // The logged value is the port after the sequence, which is the unchanged port when the
    // sequence was rejected.
    recordLocked(nameOf(SEC_SEND_SEQUENCE), t, state_.port, r);
    clock_.advance(cost);
  }
  clock_.pace();
  return r;
}

// An out-of-range voltage gives -EINVAL. The same voltage again changes nothing, but is still
// logged and charged. A change restarts acquisition once this call's cost has elapsed.
int Tuner::setVoltage(int v) {
  int r = 0;
  {
    std::lock_guard<std::mutex> l(mutex_);
    uint64_t now = clock_.now();
    if (v < SEC_VOLTAGE_OFF || v > SEC_VOLTAGE_18_5) {
      r = -EINVAL;
    } else if (v != state_.voltage) {
      state_.voltage = static_cast<secVoltage>(v);
      retuneLocked(now + costOf(SEC_SET_VOLTAGE, knobs_));
    }
    recordLocked(nameOf(SEC_SET_VOLTAGE), now, v, r);
    clock_.advance(costOf(SEC_SET_VOLTAGE, knobs_));
  }
  clock_.pace();
  return r;
}

// Same pattern as setVoltage: only SEC_TONE_ON and SEC_TONE_OFF are accepted, and only a real
// change restarts acquisition.
int Tuner::setTone(int t) {
  int r = 0;
  {
    std::lock_guard<std::mutex> l(mutex_);
    uint64_t now = clock_.now();
    if (t != SEC_TONE_ON && t != SEC_TONE_OFF) {
      r = -EINVAL;
    } else if ((t == SEC_TONE_ON) != state_.tone) {
      state_.tone = t == SEC_TONE_ON;
      retuneLocked(now + costOf(SEC_SET_TONE, knobs_));
    }
    recordLocked(nameOf(SEC_SET_TONE), now, t, r);
    clock_.advance(costOf(SEC_SET_TONE, knobs_));
  }
  clock_.pace();
  return r;
}

uint32_t Tuner::status() {
  uint32_t s;
  {
    std::lock_guard<std::mutex> l(mutex_);
    uint64_t t = clock_.now();
    s = statusAtLocked(t);
    recordLocked(nameOf(FE_READ_STATUS), t, s, 0);
    // Marks the current attempt as having shown lock to the program. Only a read carrying
    // FE_HAS_LOCK sets the mark, and no read clears it.
    if (current_record_ >= 0 && (s & FE_HAS_LOCK)) records_[static_cast<size_t>(current_record_)].lock_read = true;
    clock_.advance(costOf(FE_READ_STATUS, knobs_));
  }
  clock_.pace();
  return s;
}

uint16_t Tuner::signalStrength() {
  uint16_t v;
  {
    std::lock_guard<std::mutex> l(mutex_);
    uint64_t t = clock_.now();
    v = strengthAtLocked(t);
    recordLocked(nameOf(FE_READ_SIGNAL_STRENGTH), t, v, 0);
    if (current_record_ >= 0) {
      AttemptRecord& r = records_[static_cast<size_t>(current_record_)];
      // Counting stops at UINT16_MAX reads, and any read that would overflow agc_sum is dropped.
      // agc_sum / agc_reads therefore stays exact for the reads it counts.
      if (r.agc_reads < UINT16_MAX && r.agc_sum <= UINT32_MAX - v) {
        r.agc_sum += v;
        ++r.agc_reads;
      }
    }
    clock_.advance(costOf(FE_READ_SIGNAL_STRENGTH, knobs_));
  }
  clock_.pace();
  return v;
}

uint16_t Tuner::snr() {
  uint16_t v;
  {
    std::lock_guard<std::mutex> l(mutex_);
    uint64_t t = clock_.now();
    v = snrAtLocked(t);
    recordLocked(nameOf(FE_READ_SNR), t, v, 0);
    if (current_record_ >= 0) {
      AttemptRecord& r = records_[static_cast<size_t>(current_record_)];
      r.max_snr = std::max(r.max_snr, v);
    }
    clock_.advance(costOf(FE_READ_SNR, knobs_));
  }
  clock_.pace();
  return v;
}

// Unlocked, this returns ber_unlocked. Locked, the error rate falls ber_per_db decades per dB of
// Es/No above the FEC's QEF point, where it is ber_at_qef. The rate is capped at 0.5, turned into
// expected bit errors over ber_window_bytes, and noised with a spread of sqrt(mean). For example,
// a rate of 1e-6 over 1e6 bytes gives a mean of 8.
uint32_t Tuner::ber() {
  uint32_t v = static_cast<uint32_t>(knobs_.ber_unlocked);
  {
    std::lock_guard<std::mutex> l(mutex_);
    uint64_t t = clock_.now();
    if (lockAtLocked(t)) {
      const Carrier& c = scenario_->satellites[view_.candidate.satellite].carriers[view_.candidate.carrier];
      double rate = knobs_.ber_at_qef * std::pow(10.0, -knobs_.ber_per_db * (view_.esno_db - qefDb(c.fec, knobs_)));
      double mean = std::min(rate, 0.5) * knobs_.ber_window_bytes * 8;
      double n = mean + std::sqrt(mean) * gaussianOf(noiseKeyLocked(t, kBerNoise));
      v = static_cast<uint32_t>(std::clamp(std::llround(n), 0LL, 0xFFFFFFFELL));
    }
    recordLocked(nameOf(FE_READ_BER), t, v, 0);
    clock_.advance(costOf(FE_READ_BER, knobs_));
  }
  clock_.pace();
  return v;
}

uint32_t Tuner::uncorrectedBlocks() {
  uint32_t v = 0;
  {
    std::lock_guard<std::mutex> l(mutex_);
    uint64_t t = clock_.now();
    // Zero whenever locked, and ucb_unlocked otherwise.
    if (!lockAtLocked(t)) v = static_cast<uint32_t>(knobs_.ucb_unlocked);
    recordLocked(nameOf(FE_READ_UNCORRECTED_BLOCKS), t, v, 0);
    clock_.advance(costOf(FE_READ_UNCORRECTED_BLOCKS, knobs_));
  }
  clock_.pace();
  return v;
}

}  // namespace emu
