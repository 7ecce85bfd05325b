/*
 * Serves the box driver's v1 frontend and SEC requests from a real v5 device, translating values
 * through translate.h. Every device access is serialized by m_, and once ENODEV is seen gone_
 * answers further requests without reaching the device. Readings prefer v5 statistics, fall back
 * to the legacy calls, then read as 0, and are padded to a minimum time; status also judges from
 * the time since the last tuning whether the search attempt is over. logOnce keeps each distinct
 * line to one log entry, and one bridge per process is installed in g_active.
 */
#include "emulator/bridge/bridge.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "emulator/bridge/v5_numbers.h"
#include "emulator/box/box.h"
#include "emulator/tuner/rf_model.h"

namespace emu::bridge {

// "/dev/dvb/adapter2/" leaves "2" and gives 2; "12a" or more than three digits give -1, which also
// keeps atoi from overflowing.
int adapterNumber(const std::string& arg) {
  std::string s = arg;
  static const std::string kPrefix = "/dev/dvb/adapter";
  if (s.compare(0, kPrefix.size(), kPrefix) == 0) {
    s = s.substr(kPrefix.size());
    if (!s.empty() && s.back() == '/') s.pop_back();
  }
  if (s.empty() || s.size() > 3 || s.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::atoi(s.c_str());
}

std::string frontendPath(int adapter) { return "/dev/dvb/adapter" + std::to_string(adapter) + "/frontend0"; }

// read_floor_us and the IF window are copied from the knobs now, so later knob changes miss them;
// the attempt time-out reads the knobs at each call.
BridgeHooks boxHooks() {
  BridgeHooks h;
  h.now_us = [] {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
  };
  h.sleep_ms = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  h.log = [](const std::string& line) { box().log(line); };
  h.attempt_timeout_us = [](uint32_t sr) {
    const Knobs& k = box().knobs();
    return searchTimeoutUs(programmedSr(sr, k), k);
  };
  h.read_floor_us = box().knobs().read_us;
  h.sleep_us = [](uint64_t us) { std::this_thread::sleep_for(std::chrono::microseconds(us)); };
  h.if_min_khz = box().knobs().if_min_khz;
  h.if_max_khz = box().knobs().if_max_khz;
  return h;
}

Bridge::Bridge(std::unique_ptr<V5Device> device, int adapter, BridgeHooks hooks)
    : device_(std::move(device)), adapter_(adapter), hooks_(std::move(hooks)) {}

void Bridge::logOnce(const std::string& line) {
  {
    std::lock_guard<std::mutex> l(log_m_);
    // The set is checked under its own lock, and the sink is called after it is released; each
    // distinct text is logged at most once per bridge.
    if (!logged_.insert(line).second) return;
  }
  if (hooks_.log) hooks_.log("adapter" + std::to_string(adapter_) + ": " + line);
}

int Bridge::seen(int r) {
  // The exchange lets only the first thread that sees ENODEV write the message.
  if (r == -ENODEV && !gone_.exchange(true))
    logOnce("the adapter has gone (ENODEV); every further request fails");
  return r;
}

int Bridge::frontendRequest(unsigned long request, void* arg) {
  // gone_ is atomic, so a gone adapter is answered before queueing on m_; a null argument is
  // refused before the lock too.
  if (gone_.load()) return -ENODEV;
  if (!arg) return -EFAULT;
  std::lock_guard<std::mutex> l(m_);
  uint64_t start = hooks_.read_floor_us ? hooks_.now_us() : 0;
  // Only the readings are padded: with a 20000 us floor, a read that took 3000 us sleeps 17000 us
  // more.
  auto paced = [&](int r) {
    if (hooks_.read_floor_us && hooks_.sleep_us) {
      uint64_t spent = hooks_.now_us() - start;
      if (spent < hooks_.read_floor_us) hooks_.sleep_us(hooks_.read_floor_us - spent);
    }
    return r;
  };
  switch (request) {
    case FE_READ_STATUS: return paced(readStatus(static_cast<uint32_t*>(arg)));
    case FE_READ_BER: return paced(readBer(static_cast<uint32_t*>(arg)));
    case FE_READ_SIGNAL_STRENGTH: return paced(readStrength(static_cast<uint16_t*>(arg)));
    case FE_READ_SNR: return paced(readSnr(static_cast<uint16_t*>(arg)));
    case FE_READ_UNCORRECTED_BLOCKS: return paced(readUncorrected(static_cast<uint32_t*>(arg)));
    case FE_SET_FRONTEND: return setFrontend(*static_cast<const FrontendParameters*>(arg));
    case FE_GET_FRONTEND: return getFrontend(static_cast<FrontendParameters*>(arg));
  }
  // Requests the box's driver does not implement get ENOTTY, as an unknown ioctl would.
  return -ENOTTY;
}

int Bridge::secRequest(unsigned long request, void* arg) {
  if (gone_.load()) return -ENODEV;
  std::lock_guard<std::mutex> l(m_);
  // The two settings take their value in place of a pointer, as in API v1.
  int value = static_cast<int>(reinterpret_cast<intptr_t>(arg));
  if (request == SEC_SET_VOLTAGE) {
    std::string note;
    // A translation note is logged once; a negative translation is returned without touching the
    // device.
    int v = voltageToV5(value, &note);
    if (!note.empty()) logOnce("SEC_SET_VOLTAGE: " + note);
    return v < 0 ? v : seen(device_->setVoltage(v));
  }
  if (request == SEC_SET_TONE) {
    int t = toneToV5(value);
    return t < 0 ? t : seen(device_->setTone(t));
  }
  if (request == SEC_SEND_SEQUENCE) {
    if (!arg) return -EFAULT;
    return sendSequence(*static_cast<const secCmdSequence*>(arg));
  }
  return -ENOTTY;
}

int Bridge::setFrontend(const FrontendParameters& p) {
  // The IF frequency in kHz is checked before the device sees it.
  if (p.Frequency < hooks_.if_min_khz || p.Frequency > hooks_.if_max_khz) return -EINVAL;
  // The state below changes only on success, so set_ keeps the last accepted tuning and the
  // attempt clock restarts with each one.
  if (int r = seen(device_->setProperties(tuningProperties(p)))) return r;
  set_ = p;
  tuned_ = true;
  tuned_at_us_ = hooks_.now_us();
  attempt_timeout_us_ = hooks_.attempt_timeout_us(p.u.qpsk.SymbolRate);
  return 0;
}

int Bridge::getFrontend(FrontendParameters* p) {
  // Four properties in one request, read back by index 0 to 3 below.
  std::vector<Property> props = {{v5::kFrequency, 0}, {v5::kInversion, 0}, {v5::kSymbolRate, 0}, {v5::kInnerFec, 0}};
  if (int r = seen(device_->getProperties(&props))) {
    if (r == -ENODEV) return r;
    // A driver that gives no tuning back: the tuning as set, as the box's driver gives it unlocked.
    logOnce("FE_GET_FRONTEND: the driver gives no tuning back (" + std::to_string(-r) + "); the tuning as set");
    fillFrontend(set_.Frequency, INVERSION_AUTO, set_.u.qpsk.SymbolRate, static_cast<uint32_t>(set_.u.qpsk.FEC_inner), p);
    return 0;
  }
  fillFrontend(props[0].data, props[1].data, props[2].data, props[3].data, p);
  return 0;
}

int Bridge::sendSequence(const secCmdSequence& seq) {
  // secPlan decides the steps; skipped parts are logged, and a plan error refuses the whole
  // sequence before any step runs.
  SecPlan plan = secPlan(seq);
  for (const std::string& s : plan.skipped) logOnce("SEC_SEND_SEQUENCE: " + s);
  if (plan.error) return plan.error;
  int first_error = 0;
  for (const SecStep& s : plan.steps) {
    int r = 0;
    switch (s.kind) {
      case SecStep::Voltage: r = device_->setVoltage(s.value); break;
      case SecStep::Tone: r = device_->setTone(s.value); break;
      case SecStep::MasterCommand: r = device_->sendMasterCommand(s.msg.data(), s.len); break;
      case SecStep::Wait: hooks_.sleep_ms(s.value); break;
    }
    // ENODEV ends the sequence at once; a Wait step leaves r at 0.
    if (seen(r) == -ENODEV) return r;
    // A failing step is reported, but the band's tone is still set after it.
    if (r && !first_error) first_error = r;
  }
  return first_error;
}

int Bridge::readStatus(uint32_t* v1) {
  uint32_t s = 0;
  if (int r = seen(device_->readStatus(&s))) return r;
  // Untuned, the attempt counts as over; otherwise attemptOver judges from the status and the
  // microseconds since the tuning.
  bool over = !tuned_ || attemptOver(s, hooks_.now_us() - tuned_at_us_, attempt_timeout_us_);
  *v1 = v1Status(s, over);
  return 0;
}

int Bridge::readSnr(uint16_t* v) {
  Stat st;
  int r = seen(device_->readStat(v5::kStatCnr, &st));
  if (r == -ENODEV) return r;
  if (!r) {
    // An empty result means the statistic is unusable, and the legacy reading is tried.
    if (auto x = snrFromCnr(st)) {
      logOnce(st.scale == v5::kScaleDecibel ? "SNR from DTV_STAT_CNR in dB, through the box's NIR curve"
                                            : "SNR from DTV_STAT_CNR, relative, as given");
      *v = *x;
      return 0;
    }
  }
  uint16_t legacy = 0;
  r = seen(device_->legacySnr(&legacy));
  if (r == -ENODEV) return r;
  // The two fallback outcomes log different lines, so each is reported once even when the source
  // changes later.
  logOnce(r ? "SNR: no statistics and no FE_READ_SNR: read as 0" : "SNR from the legacy FE_READ_SNR");
  *v = r ? 0 : legacy;
  return 0;
}

int Bridge::readStrength(uint16_t* v) {
  Stat st;
  int r = seen(device_->readStat(v5::kStatSignalStrength, &st));
  if (r == -ENODEV) return r;
  if (!r) {
    if (auto x = strengthFromStat(st)) {
      logOnce(st.scale == v5::kScaleDecibel ? "strength from DTV_STAT_SIGNAL_STRENGTH in dBm, -100..-20 dBm"
                                            : "strength from DTV_STAT_SIGNAL_STRENGTH, relative, as given");
      *v = *x;
      return 0;
    }
  }
  uint16_t legacy = 0;
  r = seen(device_->legacyStrength(&legacy));
  if (r == -ENODEV) return r;
  logOnce(r ? "strength: no statistics and no FE_READ_SIGNAL_STRENGTH: read as 0"
            : "strength from the legacy FE_READ_SIGNAL_STRENGTH");
  *v = r ? 0 : legacy;
  return 0;
}

int Bridge::readBer(uint32_t* v) {
  Stat errors, total;
  int r1 = seen(device_->readStat(v5::kStatPostErrorBitCount, &errors));
  if (r1 == -ENODEV) return r1;
  // The total is read only after the error count has been read; otherwise r2 carries r1's error.
  int r2 = r1 ? r1 : seen(device_->readStat(v5::kStatPostTotalBitCount, &total));
  if (r2 == -ENODEV) return r2;
  if (!r1 && !r2) {
    // Only counter-scaled statistics advance the previous pair; when no new ratio comes, the last
    // BER is given again.
    auto x = berFromCounts(prev_errors_, prev_total_, errors, total);
    bool counting = errors.scale == v5::kScaleCounter && total.scale == v5::kScaleCounter;
    if (counting) {
      prev_errors_ = errors;
      prev_total_ = total;
      if (x) last_ber_ = *x;
      logOnce("BER from the post-Viterbi bit counters, per 2^21 bits");
      *v = last_ber_;
      return 0;
    }
  }
  uint32_t legacy = 0;
  int r = seen(device_->legacyBer(&legacy));
  if (r == -ENODEV) return r;
  logOnce(r ? "BER: no counters and no FE_READ_BER: read as 0" : "BER from the legacy FE_READ_BER");
  *v = r ? 0 : legacy;
  return 0;
}

int Bridge::readUncorrected(uint32_t* v) {
  Stat blocks;
  int r = seen(device_->readStat(v5::kStatErrorBlockCount, &blocks));
  if (r == -ENODEV) return r;
  // Only a counter-scaled count is used, truncated to 32 bits.
  if (!r && blocks.scale == v5::kScaleCounter) {
    *v = static_cast<uint32_t>(blocks.uvalue);
    return 0;
  }
  uint32_t legacy = 0;
  r = seen(device_->legacyUncorrected(&legacy));
  if (r == -ENODEV) return r;
  *v = r ? 0 : legacy;
  return 0;
}

uint16_t Bridge::snr() {
  // The convenience readings drop the error code; a failed request leaves 0.
  uint16_t v = 0;
  frontendRequest(FE_READ_SNR, &v);
  return v;
}
uint16_t Bridge::signalStrength() {
  uint16_t v = 0;
  frontendRequest(FE_READ_SIGNAL_STRENGTH, &v);
  return v;
}
uint32_t Bridge::ber() {
  uint32_t v = 0;
  frontendRequest(FE_READ_BER, &v);
  return v;
}
uint32_t Bridge::status() {
  uint32_t v = 0;
  frontendRequest(FE_READ_STATUS, &v);
  return v;
}

namespace {
std::atomic<Bridge*> g_active{nullptr};
}

Bridge* active() { return g_active.load(); }

void install(std::unique_ptr<Bridge> b) {
  // Kept for the life of the process: the plug-in's devices may be used until exit.
  delete g_active.exchange(b.release());
}

}  // namespace emu::bridge
