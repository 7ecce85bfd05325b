// emu::Tuner, what the host and the truth ask: tune() like the box's own software,
// sweeps, the lock rule of a tuning without touching the state, the attempt record.
#include "emulator/tuner/tuner.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "emulator/tuner/diseqc.h"
#include "emulator/tuner/request_table.h"
#include "emulator/tuner/tuner_internal.h"

namespace emu {

using namespace tuner_detail;

namespace {
// Looks up the request's row in the request table and reads the Knobs field that the row's member
// pointer names, so every request's charge follows the current knobs.
uint64_t costOf(unsigned long request, const Knobs& k) { return k.*(requestRow(request)->cost); }
}  // namespace

// Builds the TunerState that the box's own software would reach for the request, without touching
// state_; the caller holds mutex_. Returns a positive ENXIO when no satellite sits at the orbital
// position, leaving st untouched. Returns a positive EINVAL when the IF falls outside the knobs'
// window, but st has already been filled in by then.
int Tuner::hostStateLocked(const TuneRequest& r, TunerState* st) const {
  const Satellite* sat = scenario_ ? scenario_->satelliteAt(r.orbital_position) : nullptr;
  if (!sat) return ENXIO;
  LnbTuning t = tuningFor(sat->lnb, r.frequency_khz);
  // The port is masked to two bits, the same way satelliteOnPortLocked compares ports.
  st->port = sat->diseqc_port & 3;
  // 18 V: horizontal, or left hand on a circular satellite; 13 V: vertical or right hand.
  st->voltage = r.polarisation == Polarisation::Horizontal ? SEC_VOLTAGE_18 : SEC_VOLTAGE_13;
  st->tone = t.high_band;
  // The IF is clamped to the uint32_t range before narrowing, so a negative IF becomes 0 instead
  // of wrapping to a huge value.
  st->if_khz = static_cast<uint32_t>(std::clamp<int64_t>(t.if_khz, 0, UINT32_MAX));
  st->symbol_rate = r.symbol_rate;
  st->fec = r.fec;
  st->inversion = INVERSION_AUTO;
  st->tuned = true;
  if (st->if_khz < knobs_.if_min_khz || st->if_khz > knobs_.if_max_khz) return EINVAL;
  return 0;
}

// Answers what the demodulator would make of a tuning, with start 0, so attempt_end_us is a
// duration measured from zero. state_ and view_ are never changed here. An unknown satellite or an
// IF outside the window gives a default TunerView.
TunerView Tuner::evaluate(const TuneRequest& r) const {
  std::lock_guard<std::mutex> l(mutex_);
  TunerState st;
  if (hostStateLocked(r, &st) != 0) return TunerView{};
  return viewForLocked(st, 0);
}

// Switching recording on or off also drops every record collected so far and detaches the current
// one. This keeps status(), signalStrength() and snr() from writing through a stale index.
void Tuner::recordAttempts(bool on) {
  std::lock_guard<std::mutex> l(mutex_);
  recording_ = on;
  records_.clear();
  current_record_ = -1;
}

std::vector<AttemptRecord> Tuner::attempts() const {
  std::lock_guard<std::mutex> l(mutex_);
  return records_;
}

// Hands over the records and leaves records_ empty. current_record_ is reset because its index
// pointed into the vector that was swapped away.
std::vector<AttemptRecord> Tuner::takeAttempts() {
  std::lock_guard<std::mutex> l(mutex_);
  std::vector<AttemptRecord> out;
  out.swap(records_);
  current_record_ = -1;
  return out;
}

// Tunes like the box's software: one DiSEqC sequence carrying the switch byte, voltage and tone,
// then a set-frontend with the LNB's IF, each charged to the virtual clock. Errors come back in
// out.error as positive errno. Only when r.wait is set does the clock jump to the end of the
// attempt, with one status read filling status, locked and carrier.
TuneOutcome Tuner::tune(const TuneRequest& r) {
  TuneOutcome out;
  {
    std::lock_guard<std::mutex> l(mutex_);
    // Sets host_tuning_ for the lock scope, so any AttemptRecord that retuneLocked opens during
    // this call is marked as host-made. The destructor clears it on every return path, including
    // the early error returns.
    struct HostFlag {
      bool& f;
      explicit HostFlag(bool& b) : f(b) { f = true; }
      ~HostFlag() { f = false; }
    } host(host_tuning_);
    // Keeps the last satellite whose orbital position matches, if several share one.
    int si = -1;
    if (scenario_)
      for (size_t i = 0; i < scenario_->satellites.size(); ++i)
        if (scenario_->satellites[i].orbital_position == r.orbital_position) si = static_cast<int>(i);
    if (si < 0) {
      out.error = ENXIO;
      return out;
    }
    const Satellite& sat = scenario_->satellites[si];
    LnbTuning lnb = tuningFor(sat.lnb, r.frequency_khz);
    bool high = lnb.high_band;
    long long f = lnb.if_khz;
    bool horizontal = r.polarisation == Polarisation::Horizontal;
    secCommand cmd;
    std::memset(&cmd, 0, sizeof cmd);
    cmd.type = SEC_CMDTYPE_DISEQC;
    secDiseqcCmd& d = cmd.u.diseqc;
    d.framing = diseqc::kFramingCommandNoReply;
    d.addr = diseqc::kAddressAnyLnbOrSwitch;
    d.cmd = diseqc::kCommandWriteN0;
    d.numParams = 1;
    // The parameter byte packs port, polarisation and band; sendSequenceLocked reads the port back
    // out of it with portOfSwitchByte.
    d.params[0] = diseqc::committedSwitchByte(sat.diseqc_port, horizontal, high);
    secCmdSequence seq{horizontal ? SEC_VOLTAGE_18 : SEC_VOLTAGE_13, SEC_MINI_NONE,
                       high ? SEC_TONE_ON : SEC_TONE_OFF, 1, &cmd};
    uint64_t cost = 0;
    // A failed sequence still costs its time. Its error then skips the frontend step but is
    // recorded and returned the same way.
    int e = sendSequenceLocked(seq, clock_.now(), &cost);
    clock_.advance(cost);
    FrontendParameters p;
    std::memset(&p, 0, sizeof p);
    // Only the IF's magnitude is programmed, so a negative IF does not wrap when narrowed to 32
    // bits.
    p.Frequency = static_cast<uint32_t>(f < 0 ? -f : f);
    p.Inversion = INVERSION_AUTO;
    p.u.qpsk.SymbolRate = r.symbol_rate;
    p.u.qpsk.FEC_inner = static_cast<CodeRate>(r.fec);
    uint64_t t = clock_.now();
    if (!e) e = setFrontendLocked(p, t);
    // Logged under the name "tune" rather than the table name, so host tunings stand apart in the
    // request log. The time t is taken before the cost is charged.
    recordLocked("tune", t, r.frequency_khz, e);
    clock_.advance(costOf(FE_SET_FRONTEND, knobs_));
    if (e) {
      out.error = -e;
      return out;
    }
    if (r.wait) {
      // attempt_end_us is the lock time when the view is lockable, and the search timeout
      // otherwise. statusAtLocked returns 0 before that instant, so a read any earlier would show
      // nothing.
      clock_.advanceTo(view_.attempt_end_us);
      uint64_t t = clock_.now();
      out.status = statusAtLocked(t);
      clock_.advance(costOf(FE_READ_STATUS, knobs_));
      out.locked = (out.status & FE_HAS_LOCK) != 0;
      if (out.locked) out.carrier = view_.candidate;
    }
  }
  // pace() runs after mutex_ is released, as in every request method.
  clock_.pace();
  return out;
}

// Gives the candidate only if a status draw at the current time shows lock. The draw is keyed by
// time, so calls at different times may disagree.
CarrierRef Tuner::lockedCarrier() {
  std::lock_guard<std::mutex> l(mutex_);
  return lockAtLocked(clock_.now()) ? view_.candidate : CarrierRef{};
}

// Tunes each frequency from from_khz to to_khz inclusive, in step_khz steps, through tune(). Each
// point then averages `readings` AGC and SNR reads and takes one status read. A zero step or a
// reversed range gives no points. A point whose tune fails keeps SweepPoint's defaults apart from
// its frequency. For example, 10700000 to 10702000 by 1000 gives three points.
std::vector<SweepPoint> Tuner::sweep(const SweepRequest& r) {
  std::vector<SweepPoint> out;
  if (r.step_khz == 0 || r.from_khz > r.to_khz) return out;
  // At least one reading, so the averages never divide by zero.
  int n = std::max(1, r.readings);
  for (uint64_t f = r.from_khz; f <= r.to_khz; f += r.step_khz) {
    TuneRequest t;
    t.orbital_position = r.orbital_position;
    t.frequency_khz = static_cast<uint32_t>(f);
    t.polarisation = r.polarisation;
    t.symbol_rate = r.symbol_rate;
    t.wait = r.wait_status;
    SweepPoint p;
    p.frequency_khz = t.frequency_khz;
    if (tune(t).error) {
      out.push_back(p);
      continue;
    }
    long agc = 0, snr_sum = 0;
    for (int i = 0; i < n; ++i) agc += signalStrength();
    for (int i = 0; i < n; ++i) snr_sum += snr();
    // Integer averages: AGC reads of 100, 101 and 103 sum to 304, and 304 / 3 gives 101.
    p.agc = static_cast<uint16_t>(agc / n);
    p.snr = static_cast<uint16_t>(snr_sum / n);
    p.status = status();
    out.push_back(p);
  }
  return out;
}

}  // namespace emu
