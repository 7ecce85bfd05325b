/*
 * Exposes the box's tuner through a second-generation demodulator interface: each call advances
 * the box clock with follow() and then drives the shared first-generation tuner with its own
 * request types. tune() records the requested DVB-S/S2 parameters under mutex_ only when the tuner
 * accepts the frequency. read() combines that record with the tuner's state and peeked RF view to
 * decide, at the current virtual time, which status flags are set. It also derives signal quality
 * and bit counters for the carrier being tracked.
 */
#include "emulator/tuner/gen2_demod.h"

#include "emulator/box/box.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "emulator/box/box.h"
#include "emulator/tuner/rf_model.h"
#include "emulator/tuner/tuner.h"

namespace emu {

namespace {

// Clamps before the cast so negative or oversized AGC values saturate instead of overflowing the
// conversion.
uint16_t clip16(double v) { return static_cast<uint16_t>(std::clamp(v, 0.0, 65535.0)); }

// "3/4" -> 0.75; 0 when unreadable.
double rateOf(const std::string& text) {
  size_t slash = text.find('/');
  if (slash == std::string::npos) return 0;
  double a = std::atof(text.substr(0, slash).c_str()), b = std::atof(text.substr(slash + 1).c_str());
  // Requires 0 < a < b: "3/4" gives 0.75, while "4/3", "x/4" and "" give 0.
  return a > 0 && b > a ? a / b : 0;
}

const char* v1RateText(int fec) {
  static const char* const texts[] = {"", "1/2", "2/3", "3/4", "4/5", "5/6", "6/7", "7/8", "8/9"};
  // Maps first-generation FEC numbers 1..8 to their rate text; anything else, including auto,
  // gives "".
  return fec >= 1 && fec <= 8 ? texts[fec] : "";
}

}  // namespace

double Gen2Demod::thresholdDb(const Carrier& c) const {
  // DVB-S carriers use the first generation's QEF table from the box knobs.
  if (c.system == DeliverySystem::DvbS) return qefDb(c.fec, box_.knobs());
  double highest = -99, found = -99;
  // Example: 8PSK "3/4" matches 7.91 dB and returns 8.41 dB with the 0.5 dB loss; 8PSK "7/8" has
  // no row and takes the highest, 11.03 + 0.5 = 11.53 dB.
  for (const Gen2Knobs::QefRow& r : knobs_.qef_s2) {
    if (r.modulation != c.modulation) continue;
    highest = std::max(highest, r.esno_db);
    if (c.fec_text == r.code_rate) found = r.esno_db;
  }
  // -99 is a sentinel: no row of this modulation was found, and 99 dB is returned.
  if (highest < -90) return 99;   // a modulation this demodulator does not have (16APSK...)
  return (found > -90 ? found : highest) + knobs_.implementation_loss_db;
}

int Gen2Demod::setVoltage(int volts) {
  int v = volts == 0 ? SEC_VOLTAGE_OFF : volts == 13 ? SEC_VOLTAGE_13 : volts == 18 ? SEC_VOLTAGE_18 : -1;
  if (v < 0) return -EINVAL;
  box_.clock().follow();
  return box_.tuner().setVoltage(v);
}

int Gen2Demod::setTone(bool on) {
  box_.clock().follow();
  return box_.tuner().setTone(on ? SEC_TONE_ON : SEC_TONE_OFF);
}

int Gen2Demod::sendDiseqc(const uint8_t* message, int length) {
  if (!message || length < 3 || length > 6) return -EINVAL;
  box_.clock().follow();
  TunerState st = box_.tuner().state();
  // The command is a local; seq.commands points at it only for the sendSequence call below.
  secCommand command{};
  command.type = SEC_CMDTYPE_DISEQC_RAW;
  command.u.diseqc.framing = message[0];
  command.u.diseqc.addr = message[1];
  command.u.diseqc.cmd = message[2];
  command.u.diseqc.numParams = static_cast<uint8_t>(length - 3);
  for (int i = 3; i < length; ++i) command.u.diseqc.params[i - 3] = message[i];
  secCmdSequence seq{};
  // The current voltage and tone are repeated in the sequence so that sending the message leaves
  // them as they were.
  seq.voltage = st.voltage;
  seq.miniCommand = SEC_MINI_NONE;
  seq.continuousTone = st.tone ? SEC_TONE_ON : SEC_TONE_OFF;
  seq.numCommands = 1;
  seq.commands = &command;
  return box_.tuner().sendSequence(seq);
}

int Gen2Demod::sendBurst(int which) {
  if (which != 0 && which != 1) return -EINVAL;
  box_.clock().follow();
  TunerState st = box_.tuner().state();
  // numCommands stays 0 from the zero initialisation, so the sequence carries only the burst.
  secCmdSequence seq{};
  seq.voltage = st.voltage;
  seq.miniCommand = which == 0 ? SEC_MINI_A : SEC_MINI_B;
  seq.continuousTone = st.tone ? SEC_TONE_ON : SEC_TONE_OFF;
  return box_.tuner().sendSequence(seq);
}

int Gen2Demod::tune(const Gen2Tuning& t) {
  FrontendParameters p{};
  p.Frequency = t.if_khz;
  p.Inversion = INVERSION_AUTO;
  p.u.qpsk.SymbolRate = t.symbol_rate;
  // Only the IF and symbol rate reach the tuner; system, code rate and modulation are kept in
  // requested_ for read() to judge.
  p.u.qpsk.FEC_inner = FEC_AUTO;
  box_.clock().follow();
  int r = box_.tuner().setFrontend(p);
  // A refused tune leaves the previous request and the tuned flag unchanged.
  if (r == 0) {
    std::lock_guard<std::mutex> l(mutex_);
    requested_ = t;
    tuned_ = true;
  }
  return r;
}

Gen2Reading Gen2Demod::read() {
  Gen2Reading r;
  Gen2Tuning requested;
  bool tuned;
  {
    // Copies the request under the lock so that the rest works on one consistent snapshot without
    // holding mutex_ while it calls the tuner.
    std::lock_guard<std::mutex> l(mutex_);
    requested = requested_;
    tuned = tuned_;
  }
  uint64_t now = box_.clock().follow();
  TunerState st = box_.tuner().state();
  TunerView v = box_.tuner().peek();
  const Knobs& k = box_.knobs();
  r.strength = clip16(v.agc);
  // Strength is always reported; every other field needs a successful tune, a tuned tuner and LNB
  // power.
  if (!tuned || !st.tuned || !v.powered) return r;
  const Carrier* c = nullptr;
  if (v.candidate.valid())
    c = &box_.scenario().satellites[v.candidate.satellite].carriers[v.candidate.carrier];
  // A DVB-S carrier locks under either request; a DVB-S2 carrier only when DVB-S2 was requested.
  bool system_ok = c && (requested.system == DeliverySystem::DvbS2 || c->system == DeliverySystem::DvbS);
  // Half the whole search width: 10000 kHz allows up to 5000 kHz offset either way.
  bool in_range = c && std::fabs(v.offset_khz) <= knobs_.search_range_khz / 2;
  bool lockable = system_ok && in_range && v.sr_error <= knobs_.timing_tolerance && v.esno_db >= thresholdDb(*c);
  uint64_t lock_time = v.lock_time_us;
  if (c && c->system == DeliverySystem::DvbS2)
    lock_time += static_cast<uint64_t>(knobs_.frame_sync_symbols / v.programmed_sr * 1e6);
  // A lockable carrier reports at its lock time; any other acquisition reports only after the
  // search timeout.
  uint64_t end = st.acquisition_start_us + (lockable ? lock_time : searchTimeoutUs(v.programmed_sr, k));
  if (now >= st.acquisition_start_us + k.pll_settle_us) r.signal = v.rho_db >= k.signal_threshold_db;
  if (now < end) return r;
  // CARRIER uses the first generation's knobs, not the Gen2 search range tolerance.
  r.carrier = in_range && c && v.sr_error <= k.carrier_sr_solid && v.esno_db >= k.carrier_min_esno_db;
  if (!lockable) return r;
  r.viterbi = r.sync = r.lock = true;
  r.has_cnr = true;
  r.cnr_db = v.esno_db;
  r.satellite = v.candidate.satellite;
  r.carrier_index = v.candidate.carrier;
  std::string rate = c->fec_text.empty() ? v1RateText(c->fec) : c->fec_text;
  double code_rate = rateOf(rate);
  if (code_rate <= 0) code_rate = 0.75;
  double bits_per_symbol = c->modulation == Modulation::Psk8 ? 3 : 2;
  // Counters run from the lock moment: 1 s at 27.5 MS/s in 8PSK gives 82.5e6 coded bits, 61.875e6
  // post-FEC bits at 3/4, and 41139 blocks of 188 bytes.
  double seconds = static_cast<double>(now - end) * 1e-6;
  double coded = seconds * c->symbol_rate * bits_per_symbol;
  // The bit error rate falls by ber_per_db decades per dB of margin over the threshold and is
  // capped at 0.5; post-FEC and block errors stay 0.
  double ber = std::min(0.5, k.ber_at_qef * std::pow(10.0, -k.ber_per_db * (v.esno_db - thresholdDb(*c))));
  r.pre_total_bits = static_cast<uint64_t>(coded);
  r.pre_error_bits = static_cast<uint64_t>(coded * ber);
  r.post_total_bits = static_cast<uint64_t>(coded * code_rate);
  r.total_blocks = r.post_total_bits / (188 * 8);
  r.locked.system = c->system;
  r.locked.if_khz = st.if_khz;
  r.locked.symbol_rate = c->symbol_rate;
  r.locked.code_rate = rate;
  r.locked.modulation = c->modulation;
  r.locked.rolloff = c->rolloff;
  return r;
}

}  // namespace emu
