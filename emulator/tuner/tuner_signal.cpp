// emu::Tuner, the signal: what the demodulator makes of the band at the current
// tuning (the view), and the status bits and readings drawn from it.
#include "emulator/tuner/tuner.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "emulator/tuner/prng.h"
#include "emulator/tuner/rf_model.h"
#include "emulator/tuner/tuner_internal.h"

namespace emu {

using namespace tuner_detail;

Tuner::Tuner(VirtualClock& clock, const Knobs& knobs) : clock_(clock), knobs_(knobs) {}

// Builds one SatelliteIndex per satellite, in scenario order, so index_[i] always matches
// satellites[i]. Each index holds the carrier centres sorted for range search, the widest carrier
// half-bandwidth (reach), and a fixed LO error per band drawn from the seed. Then the tuning is
// cleared and acquisition restarts now, which rebuilds view_. A null scenario leaves index_ empty.
void Tuner::reset(const Scenario* scenario) {
  std::lock_guard<std::mutex> l(mutex_);
  scenario_ = scenario;
  index_.clear();
  if (scenario_) {
    for (const Satellite& sat : scenario_->satellites) {
      SatelliteIndex ix;
      for (size_t i = 0; i < sat.carriers.size(); ++i) {
        const Carrier& c = sat.carriers[i];
        // Centres are stored in Hz and paired with the carrier index; sorting the pairs orders
        // equal frequencies by index.
        ix.by_frequency.emplace_back(c.frequency_khz * 1e3, static_cast<int>(i));
        // A carrier's half-bandwidth: rolloff 0.35 at 27500000 baud gives 1.35 × 27.5e6 / 2 =
        // 18562500 Hz.
        ix.reach = std::max(ix.reach, (1 + c.rolloff) * c.symbol_rate / 2.0);
      }
      std::sort(ix.by_frequency.begin(), ix.by_frequency.end());
      for (int band = 0; band < 2; ++band) {
        uint64_t h = hashOf({scenario_->seed, 0x10E0ull, static_cast<uint64_t>(sat.orbital_position + 10000),
                             static_cast<uint64_t>(band)});
        // Maps the hash's unit value onto ±lo_error_khz_max: a unit value of 0.75 gives half the
        // maximum, positive.
        ix.lo_error_khz[band] = (2 * unitOf(h) - 1) * scenario_->lo_error_khz_max;
      }
      index_.push_back(std::move(ix));
    }
  }
  state_ = TunerState{};
  state_.acquisition_start_us = clock_.now();
  retuneLocked(state_.acquisition_start_us);
}

// The first satellite whose port, masked to two bits, equals port. Returns -1 with no scenario or
// no match.
int Tuner::satelliteOnPortLocked(int port) const {
  if (!scenario_) return -1;
  for (size_t i = 0; i < scenario_->satellites.size(); ++i)
    if ((scenario_->satellites[i].diseqc_port & 3) == port) return static_cast<int>(i);
  return -1;
}

// Restarts acquisition at start, rebuilds the view and detaches the current attempt. A new
// AttemptRecord opens only while recording, tuned and powered. Its nominal frequency takes this
// band's LO error back out of the view's RF, so it lines up with the scenario's carrier
// frequencies.
void Tuner::retuneLocked(uint64_t start) {
  state_.acquisition_start_us = start;
  view_ = viewForLocked(state_, start);
  current_record_ = -1;
  if (!recording_ || !state_.tuned || !view_.powered) return;
  AttemptRecord r;
  r.host = host_tuning_;
  r.polarisation = polarisationOf(state_.voltage);
  r.rf_khz = view_.rf_khz;
  int si = satelliteOnPortLocked(state_.port);
  r.nominal_khz = view_.rf_khz - (si >= 0 ? index_[static_cast<size_t>(si)].lo_error_khz[state_.tone ? 1 : 0] : 0);
  r.programmed_sr = view_.programmed_sr;
  r.candidate = view_.candidate;
  r.in_capture = view_.in_capture;
  r.lockable = view_.lockable;
  records_.push_back(r);
  current_record_ = static_cast<long>(records_.size()) - 1;
}

// Computes the view from st and the index alone. It finds the RF the tuning points at and the
// weighted energy inside the demodulator window (rho, AGC). It picks the nearest co-polar carrier
// as candidate and works out that carrier's Es/No after interference from its neighbours. From
// these come the carrier, Viterbi and lock chances and the time the attempt ends.
TunerView Tuner::viewForLocked(const TunerState& st, uint64_t start) const {
  const Knobs& k = knobs_;
  const double window_rolloff = k.window_rolloff;
  TunerView v;
  v.programmed_sr = programmedSr(st.symbol_rate, k);
  int si = satelliteOnPortLocked(st.port);
  v.powered = powersLnb(st.voltage) && si >= 0;
  v.agc = k.agc_dark;
  if (v.powered && st.tuned) {
    const Satellite& sat = scenario_->satellites[si];
    const SatelliteIndex& ix = index_[si];
    Polarisation pol = polarisationOf(st.voltage);
    int band = st.tone ? 1 : 0;
    // The LO includes the satellite's drawn LO error, so the RF seen is off from nominal by
    // exactly that error.
    double lo = (band ? sat.lnb.lof_high_khz : sat.lnb.lof_low_khz) + ix.lo_error_khz[band];
    // A cross-polar carrier leaks in at -cross_polar_db: 20 dB lets in 0.01 of its linear Es/No.
    double xpol = dbToLinear(-k.cross_polar_db);
    auto weightOf = [&](const Carrier& c) {
      return dbToLinear(c.esno_db) * (c.polarisation == pol ? 1.0 : xpol);
    };
    double sum = 0, best = 1e300;
    // The LNB's one sideband: RF = LO + IF, or LO - IF (spectrum inverted) for an LO above the band.
    v.image = isInverted(sat.lnb) ? -1 : 1;
    // Worked in Hz: an LO of 9750000 kHz plus an IF of 1200000 kHz gives 1.095e10 Hz.
    double rf = (lo + v.image * double(st.if_khz)) * 1e3;
    v.rf_khz = rf / 1e3;
    if (rf > 0) {
      // Adding the widest carrier half-bandwidth to the window's half-width makes the range search
      // visit every carrier whose spectrum can overlap the window.
      double reach = ix.reach + (1 + window_rolloff) * v.programmed_sr / 2;
      auto it = std::lower_bound(ix.by_frequency.begin(), ix.by_frequency.end(),
                                 std::make_pair(rf - reach, -1));
      for (; it != ix.by_frequency.end() && it->first <= rf + reach; ++it) {
        const Carrier& c = sat.carriers[it->second];
        double off = it->first - rf;
        sum += weightOf(c) * windowShare(off, c.symbol_rate, c.rolloff, v.programmed_sr, window_rolloff);
        // Strict < keeps the first, lower-frequency carrier when two co-polar centres are equally
        // near.
        if (c.polarisation == pol && std::fabs(off) < best) {
          best = std::fabs(off);
          v.candidate = {si, it->second};
          v.offset_khz = off / 1e3;
        }
      }
    }
    // No energy in the window gives rho 0 dB.
    v.rho_db = 10 * std::log10(1 + sum);
    v.agc = k.agc_floor + k.agc_per_db * v.rho_db;

    if (v.candidate.valid()) {
      const Carrier& c = sat.carriers[v.candidate.carrier];
      double fc = c.frequency_khz * 1e3;
      double interference = 0;
      // Interference counts the other carriers' energy that falls inside the candidate's own band,
      // using the candidate's symbol rate and rolloff as the window.
      auto it = std::lower_bound(ix.by_frequency.begin(), ix.by_frequency.end(),
                                 std::make_pair(fc - ix.reach - (1 + c.rolloff) * c.symbol_rate / 2, -1));
      for (; it != ix.by_frequency.end() && it->first <= fc + ix.reach + (1 + c.rolloff) * c.symbol_rate / 2; ++it) {
        if (it->second == v.candidate.carrier) continue;
        const Carrier& o = sat.carriers[it->second];
        interference += weightOf(o) * windowShare(it->first - fc, o.symbol_rate, o.rolloff, c.symbol_rate, c.rolloff);
      }
      v.esno_db = c.esno_db - 10 * std::log10(1 + interference);
      // Relative symbol-rate error, with a zero-rate carrier counted as 100%. For example,
      // 27500000 programmed against 27000000 gives about 0.0185.
      v.sr_error = c.symbol_rate ? std::fabs(v.programmed_sr - c.symbol_rate) / c.symbol_rate : 1;
      double capture = k.capture_fraction * v.programmed_sr;
      v.in_capture = std::fabs(v.offset_khz * 1e3) <= capture;
      if (v.in_capture && c.system == DeliverySystem::DvbS && v.esno_db >= k.carrier_min_esno_db) {
        // The carrier chance is 1 at or below carrier_sr_solid, and falls linearly to 0 at
        // carrier_sr_flicker. With solid 0.01 and flicker 0.03, an error of 0.02 gives 0.5.
        if (v.sr_error <= k.carrier_sr_solid)
          v.carrier_p = 1;
        else if (v.sr_error < k.carrier_sr_flicker)
          v.carrier_p = (k.carrier_sr_flicker - v.sr_error) / (k.carrier_sr_flicker - k.carrier_sr_solid);
      }
      // FEC_NONE or FEC_AUTO programmed, or a carrier FEC of 0, accepts any code rate.
      bool fec_ok = st.fec == FEC_NONE || st.fec == FEC_AUTO || c.fec == 0 || st.fec == c.fec;
      double qef = qefDb(c.fec, k);
      v.viterbi = v.carrier_p > 0 && v.sr_error <= k.timing_tolerance && fec_ok &&
                  v.esno_db >= qef - k.viterbi_margin_db;
      if (v.viterbi) {
        double lo_edge = qef - k.lock_margin_db - k.lock_flicker_db;
        // The lock chance ramps over 2 × lock_flicker_db, starting at lo_edge. With a QEF of 4,
        // margin 0.5 and flicker 0.5, lo_edge is 3; an Es/No of 3.5 gives 0.5, and 4 or more gives
        // 1.
        v.lock_p = std::clamp((v.esno_db - lo_edge) / (2 * k.lock_flicker_db), 0.0, 1.0);
      }
      v.lockable = v.lock_p > 0;
    }
  }
  int fec_for_time = v.candidate.valid() ? scenario_->satellites[v.candidate.satellite].carriers[v.candidate.carrier].fec : 0;
  // One or two passes, chosen by the low bit of a hash of start and the tuning, so the same retune
  // at the same instant repeats exactly.
  int passes = 1 + static_cast<int>(hashOf({scenario_ ? scenario_->seed : 0, kLockPasses, start,
                                           st.if_khz, st.symbol_rate}) & 1);
  v.lock_time_us = lockTimeUs(v.programmed_sr, fec_for_time, st.fec, passes, k);
  if (!st.tuned)
    v.attempt_end_us = start;   // nothing to acquire: the status shows power only
  else
    v.attempt_end_us = start + (v.lockable ? v.lock_time_us : searchTimeoutUs(v.programmed_sr, k));
  return v;
}

// The key covers time, the whole tuning and the kind. The same reading at the same instant and
// tuning repeats, while different readings draw independently.
uint64_t Tuner::noiseKeyLocked(uint64_t t, unsigned kind) const {
  return hashOf({scenario_ ? scenario_->seed : 0, kind, t, static_cast<uint64_t>(state_.port),
                 static_cast<uint64_t>(state_.voltage), state_.tone ? 1ull : 0ull, state_.if_khz,
                 state_.symbol_rate, static_cast<uint64_t>(state_.fec)});
}

// Untuned, only power. During the attempt, nothing. After it: power; tuner lock once pll_settle_us
// has passed since acquisition started; signal when rho clears the threshold. Then carrier,
// Viterbi, and sync with lock follow, each only on top of the one before. Carrier and lock each
// pass a per-instant draw against carrier_p and lock_p.
uint32_t Tuner::statusAtLocked(uint64_t t) const {
  if (!state_.tuned) return FE_HAS_POWER;
  if (t < view_.attempt_end_us) return 0;
  uint32_t s = FE_HAS_POWER;
  if (t >= state_.acquisition_start_us + knobs_.pll_settle_us) s |= FE_TUNER_HAS_LOCK;
  if (!view_.powered) return s;
  if (view_.rho_db >= knobs_.signal_threshold_db) s |= FE_HAS_SIGNAL;
  if (view_.carrier_p > 0 && unitOf(noiseKeyLocked(t, kCarrierDraw)) < view_.carrier_p) {
    s |= FE_HAS_CARRIER;
    if (view_.viterbi) {
      s |= FE_HAS_VITERBI;
      if (view_.lock_p > 0 && unitOf(noiseKeyLocked(t, kLockDraw)) < view_.lock_p) s |= FE_HAS_SYNC | FE_HAS_LOCK;
    }
  }
  return s;
}

// Reads the status without logging a request or advancing the clock.
uint32_t Tuner::peekStatus() const {
  std::lock_guard<std::mutex> l(mutex_);
  return statusAtLocked(clock_.now());
}

bool Tuner::lockAtLocked(uint64_t t) const { return (statusAtLocked(t) & FE_HAS_LOCK) != 0; }

uint16_t Tuner::strengthAtLocked(uint64_t t) const {
  return clip16(view_.agc + knobs_.agc_noise_sd * gaussianOf(noiseKeyLocked(t, kAgcNoise)));
}

// Blends the locked and unlocked readings by w: the larger of symbol-rate error over snr_blend_sr
// and offset over the capture range. A w of 1 or more gives the unlocked figure, and w 0.25 gives
// three quarters locked. The unlocked figure also covers no carrier, no power, no tuning, a system
// other than DVB-S, and Es/No below carrier_min_esno_db.
uint16_t Tuner::snrAtLocked(uint64_t t) const {
  const Knobs& k = knobs_;
  double nir_unlocked = k.nir_unlocked_min +
                        (k.nir_unlocked_max - k.nir_unlocked_min) * unitOf(noiseKeyLocked(t, kSnrUnlocked));
  double unlocked = k.snr_per_nir * (k.snr_nir_ceiling - nir_unlocked);
  if (!view_.powered || !state_.tuned || !view_.candidate.valid()) return clip16(unlocked);
  const Carrier& c = scenario_->satellites[view_.candidate.satellite].carriers[view_.candidate.carrier];
  if (c.system != DeliverySystem::DvbS || view_.esno_db < k.carrier_min_esno_db) return clip16(unlocked);
  double capture = k.capture_fraction * view_.programmed_sr;
  double w = std::max(view_.sr_error / k.snr_blend_sr, std::fabs(view_.offset_khz * 1e3) / capture);
  if (w >= 1) return clip16(unlocked);
  double jitter = k.nir_jitter * (2 * unitOf(noiseKeyLocked(t, kSnrJitter)) - 1);
  double locked = k.snr_per_nir * (k.snr_nir_ceiling - (nirFor(view_.esno_db, k) + jitter));
  return clip16((1 - w) * locked + w * unlocked);
}

// Copies taken under the lock, with neither a log entry nor a clock charge.
TunerState Tuner::state() const {
  std::lock_guard<std::mutex> l(mutex_);
  return state_;
}

TunerView Tuner::peek() const {
  std::lock_guard<std::mutex> l(mutex_);
  return view_;
}

}  // namespace emu
