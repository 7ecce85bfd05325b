// frontend0: the v5 requests of a DVB-S/S2 frontend (dvb_frontend.c's rules) on the
// second-generation demodulator.
#include <linux/dvb/frontend.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "emulator/v5/adapter.h"

namespace v5 {

namespace {

// Major version 5 in the high byte and minor 11 in the low byte, which is what DTV_API_VERSION
// reports.
constexpr unsigned kApiVersion = (5 << 8) | 11;

// FEC code to the rate text of the demodulator's tuning; FEC_AUTO, FEC_NONE and any other code
// give an empty text.
const char* rateText(uint32_t fec) {
  switch (fec) {
    case FEC_1_2: return "1/2";
    case FEC_2_3: return "2/3";
    case FEC_3_4: return "3/4";
    case FEC_4_5: return "4/5";
    case FEC_5_6: return "5/6";
    case FEC_6_7: return "6/7";
    case FEC_7_8: return "7/8";
    case FEC_8_9: return "8/9";
    case FEC_3_5: return "3/5";
    case FEC_9_10: return "9/10";
    case FEC_2_5: return "2/5";
    default: return "";
  }
}

// Inverse of rateText by a linear search over the same eleven codes; a locked rate whose text is
// not among them reads back as FEC_AUTO.
uint32_t fecOfText(const std::string& t) {
  static const uint32_t codes[] = {FEC_1_2, FEC_2_3, FEC_3_4, FEC_4_5, FEC_5_6, FEC_6_7, FEC_7_8,
                                   FEC_8_9, FEC_3_5, FEC_9_10, FEC_2_5};
  for (uint32_t c : codes)
    if (t == rateText(c)) return c;
  return FEC_AUTO;
}

// Nearest rolloff code by thresholds: 0.20 gives ROLLOFF_20, 0.25 gives ROLLOFF_25, and 0.35 or
// anything above 0.26 gives ROLLOFF_35.
uint32_t rolloffCode(double r) { return r <= 0.21 ? ROLLOFF_20 : r <= 0.26 ? ROLLOFF_25 : ROLLOFF_35; }

// Each flag of the reading sets its own bit, so signal and carrier without sync gives
// FE_HAS_SIGNAL | FE_HAS_CARRIER; statusOf exports this to the feeder's event check.
uint32_t statusBits(const emu::Gen2Reading& r) {
  return (r.signal ? FE_HAS_SIGNAL : 0) | (r.carrier ? FE_HAS_CARRIER : 0) | (r.viterbi ? FE_HAS_VITERBI : 0) |
         (r.sync ? FE_HAS_SYNC : 0) | (r.lock ? FE_HAS_LOCK : 0);
}

void resetCache(Adapter& a) {
  // DTV_CLEAR keeps a chosen delivery system and falls back to DVB-S only while none is set;
  // voltage and tone are not touched here.
  uint32_t system = a.delivery_system ? a.delivery_system : uint32_t(SYS_DVBS);
  a.delivery_system = system;
  a.frequency = a.symbol_rate = 0;
  a.inner_fec = FEC_AUTO;
  a.modulation = QPSK;
  a.inversion = INVERSION_AUTO;
  a.rolloff = ROLLOFF_AUTO;
  a.pilot = PILOT_AUTO;
  a.stream_id = NO_STREAM_ID_FILTER;
}

// Turns the property cache into one demodulator tuning. The frequency is passed on unchanged as
// the IF in kHz, and every modulation except PSK_8 tunes as QPSK. tuned_once is set only on
// success, and the feeder sends no frontend events before it.
int tune(Adapter& a) {
  if (a.delivery_system != SYS_DVBS && a.delivery_system != SYS_DVBS2) return -EINVAL;
  emu::Gen2Tuning t;
  t.system = a.delivery_system == SYS_DVBS2 ? emu::DeliverySystem::DvbS2 : emu::DeliverySystem::DvbS;
  t.if_khz = a.frequency;
  t.symbol_rate = a.symbol_rate;
  t.code_rate = rateText(a.inner_fec);
  t.modulation = a.modulation == PSK_8 ? emu::Modulation::Psk8 : emu::Modulation::Qpsk;
  int r = a.demod->tune(t);
  if (r == 0) a.tuned_once = true;
  return r;
}

int setVoltage(Adapter& a, int v) {
  int volts = v == SEC_VOLTAGE_13 ? 13 : v == SEC_VOLTAGE_18 ? 18 : v == SEC_VOLTAGE_OFF ? 0 : -1;
  if (volts < 0) return -EINVAL;
  // The cache keeps the SEC code, not volts, so DTV_VOLTAGE reads the code back; it is stored
  // before the demodulator answers, so even a failed switch is recorded.
  a.voltage = uint32_t(v);
  return a.demod->setVoltage(volts);
}

int setTone(Adapter& a, int t) {
  if (t != SEC_TONE_ON && t != SEC_TONE_OFF) return -EINVAL;
  a.tone = uint32_t(t);
  return a.demod->setTone(t == SEC_TONE_ON);
}

// Keys are stored without any range check except the delivery system; nothing reaches the
// demodulator until DTV_TUNE, DTV_VOLTAGE or DTV_TONE.
int setProperty(Adapter& a, dtv_property& p) {
  switch (p.cmd) {
    case DTV_CLEAR: resetCache(a); return 0;
    case DTV_TUNE: return tune(a);
    case DTV_DELIVERY_SYSTEM:
      if (p.u.data != SYS_DVBS && p.u.data != SYS_DVBS2) return -EINVAL;
      a.delivery_system = p.u.data;
      return 0;
    case DTV_FREQUENCY: a.frequency = p.u.data; return 0;
    case DTV_SYMBOL_RATE: a.symbol_rate = p.u.data; return 0;
    case DTV_INNER_FEC: a.inner_fec = p.u.data; return 0;
    case DTV_MODULATION: a.modulation = p.u.data; return 0;
    case DTV_INVERSION: a.inversion = p.u.data; return 0;
    case DTV_ROLLOFF: a.rolloff = p.u.data; return 0;
    case DTV_PILOT: a.pilot = p.u.data; return 0;
    case DTV_STREAM_ID: a.stream_id = p.u.data; return 0;
    case DTV_VOLTAGE: return setVoltage(a, int(p.u.data));
    case DTV_TONE: return setTone(a, int(p.u.data));
    default:
      // Valid keys of other standards are accepted and dropped, so a multi-standard program's
      // batch does not fail; 0 and keys above DTV_MAX_COMMAND give EINVAL.
      return p.cmd > 0 && p.cmd <= DTV_MAX_COMMAND ? 0 : -EINVAL;   // terrestrial and cable keys: ignored
  }
}

// One-layer statistic; when not available the scale says so and the value is 0.
void counter(dtv_property& p, bool available, uint64_t value, uint8_t scale = FE_SCALE_COUNTER) {
  p.u.st.len = 1;
  p.u.st.stat[0].scale = available ? scale : uint8_t(FE_SCALE_NOT_AVAILABLE);
  p.u.st.stat[0].uvalue = available ? value : 0;
}

// While locked, the tuning keys report what the demodulator actually locked on; while not locked,
// they echo the cached request.
int getProperty(Adapter& a, const emu::Gen2Reading& r, dtv_property& p) {
  const bool locked = r.lock;
  switch (p.cmd) {
    case DTV_API_VERSION: p.u.data = kApiVersion; return 0;
    case DTV_ENUM_DELSYS:
      p.u.buffer.len = 2;
      p.u.buffer.data[0] = SYS_DVBS;
      p.u.buffer.data[1] = SYS_DVBS2;
      return 0;
    case DTV_DELIVERY_SYSTEM: p.u.data = a.delivery_system; return 0;
    case DTV_FREQUENCY: p.u.data = locked ? r.locked.if_khz : a.frequency; return 0;
    case DTV_SYMBOL_RATE: p.u.data = locked ? r.locked.symbol_rate : a.symbol_rate; return 0;
    case DTV_INNER_FEC: p.u.data = locked ? fecOfText(r.locked.code_rate) : a.inner_fec; return 0;
    case DTV_MODULATION:
      p.u.data = locked ? uint32_t(r.locked.modulation == emu::Modulation::Psk8 ? PSK_8 : QPSK) : a.modulation;
      return 0;
    case DTV_ROLLOFF: p.u.data = locked ? rolloffCode(r.locked.rolloff) : a.rolloff; return 0;
    // Inversion and pilot are not part of the reading, so a lock reports them as off.
    case DTV_INVERSION: p.u.data = locked ? uint32_t(INVERSION_OFF) : a.inversion; return 0;
    case DTV_PILOT: p.u.data = locked ? uint32_t(PILOT_OFF) : a.pilot; return 0;
    case DTV_STREAM_ID: p.u.data = a.stream_id; return 0;
    case DTV_VOLTAGE: p.u.data = a.voltage; return 0;
    case DTV_TONE: p.u.data = a.tone; return 0;
    // Strength is reported even without a lock; the error counters below need one.
    case DTV_STAT_SIGNAL_STRENGTH: counter(p, true, r.strength, FE_SCALE_RELATIVE); return 0;
    case DTV_STAT_CNR:
      p.u.st.len = 1;
      p.u.st.stat[0].scale = r.has_cnr ? FE_SCALE_DECIBEL : FE_SCALE_NOT_AVAILABLE;
      // The API wants millidecibels: 9.87 dB becomes 9870.
      p.u.st.stat[0].svalue = r.has_cnr ? std::llround(r.cnr_db * 1000) : 0;
      return 0;
    case DTV_STAT_PRE_ERROR_BIT_COUNT: counter(p, locked, r.pre_error_bits); return 0;
    case DTV_STAT_PRE_TOTAL_BIT_COUNT: counter(p, locked, r.pre_total_bits); return 0;
    case DTV_STAT_POST_ERROR_BIT_COUNT: counter(p, locked, r.post_error_bits); return 0;
    case DTV_STAT_POST_TOTAL_BIT_COUNT: counter(p, locked, r.post_total_bits); return 0;
    case DTV_STAT_ERROR_BLOCK_COUNT: counter(p, locked, r.error_blocks); return 0;
    case DTV_STAT_TOTAL_BLOCK_COUNT: counter(p, locked, r.total_blocks); return 0;
    default:
      if (p.cmd == 0 || p.cmd > DTV_MAX_COMMAND) return -EINVAL;
      p.u.data = 0;
      return 0;
  }
}

}  // namespace

// The delivery system is set first so that resetCache keeps DVB-S; unlike DTV_CLEAR, this also
// turns the LNB voltage and tone off.
void resetFrontend(Adapter& a) {
  a.delivery_system = SYS_DVBS;
  a.voltage = SEC_VOLTAGE_OFF;
  a.tone = SEC_TONE_OFF;
  resetCache(a);
}

uint32_t statusOf(const emu::Gen2Reading& r) { return statusBits(r); }

int frontendRequest(Adapter& a, Descriptor& d, unsigned long code, void* arg) {
  // These requests pass their integer in the pointer argument itself; the cast keeps its low int.
  const int value = static_cast<int>(reinterpret_cast<intptr_t>(arg));   // requests that pass an integer
  switch (code) {
    case FE_SET_VOLTAGE: return setVoltage(a, value);
    case FE_SET_TONE: return setTone(a, value);
    // Mini-burst A goes to the demodulator as 0 and B as 1.
    case FE_DISEQC_SEND_BURST:
      if (value != SEC_MINI_A && value != SEC_MINI_B) return -EINVAL;
      return a.demod->sendBurst(value == SEC_MINI_A ? 0 : 1);
    case FE_ENABLE_HIGH_LNB_VOLTAGE:
    // Accepted with no effect.
    case FE_SET_FRONTEND_TUNE_MODE:
    case FE_DISEQC_RESET_OVERLOAD:
      return 0;
    default: break;
  }
  // Every request below dereferences arg, so a null one fails here first.
  if (!arg) return -EFAULT;
  switch (code) {
    case FE_GET_INFO: {
      auto* info = static_cast<dvb_frontend_info*>(arg);
      std::memset(info, 0, sizeof *info);
      std::strncpy(info->name, "Scrutafasci emulated DVB-S/S2", sizeof info->name - 1);
      info->type = FE_QPSK;
      const emu::Knobs& k = *a.knobs;
      info->frequency_min = static_cast<uint32_t>(k.if_min_khz);   // kHz for satellite
      info->frequency_max = static_cast<uint32_t>(k.if_max_khz);
      info->frequency_stepsize = 0;
      // Half the demodulator's search range: a 10000 kHz range gives 5000.
      info->frequency_tolerance = static_cast<uint32_t>(a.demod->knobs().search_range_khz / 2);
      info->symbol_rate_min = static_cast<uint32_t>(k.sr_min);     // symbols per second
      info->symbol_rate_max = static_cast<uint32_t>(k.sr_max);
      info->symbol_rate_tolerance = 500;                            // ppm
      info->caps = static_cast<fe_caps>(FE_CAN_INVERSION_AUTO | FE_CAN_FEC_1_2 | FE_CAN_FEC_2_3 | FE_CAN_FEC_3_4 |
                                        FE_CAN_FEC_4_5 | FE_CAN_FEC_5_6 | FE_CAN_FEC_6_7 | FE_CAN_FEC_7_8 |
                                        FE_CAN_FEC_8_9 | FE_CAN_FEC_AUTO | FE_CAN_QPSK | FE_CAN_2G_MODULATION |
                                        FE_CAN_RECOVER);
      return 0;
    }
    case FE_SET_PROPERTY: {
      auto* props = static_cast<dtv_properties*>(arg);
      // Properties are applied in order with each result written back, and the batch stops at the
      // first failure. In [FREQUENCY, bad DELIVERY_SYSTEM, TUNE] the frequency stays stored and no
      // tuning happens.
      if (props->num == 0 || props->num > DTV_IOCTL_MAX_MSGS) return -EINVAL;
      if (!props->props) return -EFAULT;
      for (uint32_t i = 0; i < props->num; ++i) {
        int r = setProperty(a, props->props[i]);
        props->props[i].result = r;
        if (r < 0) return r;
      }
      return 0;
    }
    case FE_GET_PROPERTY: {
      auto* props = static_cast<dtv_properties*>(arg);
      if (props->num == 0 || props->num > DTV_IOCTL_MAX_MSGS) return -EINVAL;
      if (!props->props) return -EFAULT;
      // One reading serves the whole batch, so all statistics in it agree with each other.
      emu::Gen2Reading r = a.demod->read();
      for (uint32_t i = 0; i < props->num; ++i) {
        int e = getProperty(a, r, props->props[i]);
        props->props[i].result = e;
        if (e < 0) return e;
      }
      return 0;
    }
    case FE_READ_STATUS:
      *static_cast<fe_status_t*>(arg) = static_cast<fe_status_t>(statusBits(a.demod->read()));
      return 0;
    case FE_READ_SIGNAL_STRENGTH:
      *static_cast<uint16_t*>(arg) = a.demod->read().strength;
      return 0;
    case FE_READ_SNR: {   // 0.1 dB
      emu::Gen2Reading r = a.demod->read();
      *static_cast<uint16_t*>(arg) = r.has_cnr ? static_cast<uint16_t>(std::clamp(r.cnr_db * 10, 0.0, 65535.0)) : 0;
      return 0;
    }
    case FE_READ_BER: {
      emu::Gen2Reading r = a.demod->read();
      *static_cast<uint32_t*>(arg) = r.lock ? static_cast<uint32_t>(std::min<uint64_t>(r.pre_error_bits, 0xFFFFFFFF))
                                            : 0xFFFFFFFF;
      return 0;
    }
    case FE_READ_UNCORRECTED_BLOCKS:
      *static_cast<uint32_t*>(arg) = static_cast<uint32_t>(a.demod->read().error_blocks);
      return 0;
    case FE_DISEQC_SEND_MASTER_CMD: {
      auto* cmd = static_cast<dvb_diseqc_master_cmd*>(arg);
      return a.demod->sendDiseqc(cmd->msg, cmd->msg_len);
    }
    // The older single-structure call: it always means DVB-S and QPSK, overwrites the cache and
    // tunes at once.
    case FE_SET_FRONTEND: {
      auto* p = static_cast<dvb_frontend_parameters*>(arg);
      a.delivery_system = SYS_DVBS;
      a.frequency = p->frequency;
      a.symbol_rate = p->u.qpsk.symbol_rate;
      a.inner_fec = p->u.qpsk.fec_inner;
      a.inversion = p->inversion;
      a.modulation = QPSK;
      return tune(a);
    }
    case FE_GET_FRONTEND: {
      auto* p = static_cast<dvb_frontend_parameters*>(arg);
      emu::Gen2Reading r = a.demod->read();
      std::memset(p, 0, sizeof *p);
      p->frequency = r.lock ? r.locked.if_khz : a.frequency;
      p->inversion = INVERSION_OFF;
      p->u.qpsk.symbol_rate = r.lock ? r.locked.symbol_rate : a.symbol_rate;
      p->u.qpsk.fec_inner = static_cast<fe_code_rate_t>(r.lock ? fecOfText(r.locked.code_rate) : a.inner_fec);
      return 0;
    }
    case FE_GET_EVENT: {
      uint32_t status = 0;
      // The feeder writes each status change as a 4-byte message into the adapter's end; reading
      // the program's end here consumes one. The read never blocks, so an empty queue gives
      // EWOULDBLOCK whatever the open flags.
      ssize_t n = recv(d.fd, &status, sizeof status, MSG_DONTWAIT);
      if (n != static_cast<ssize_t>(sizeof status)) return -EWOULDBLOCK;
      auto* e = static_cast<dvb_frontend_event*>(arg);
      std::memset(e, 0, sizeof *e);
      e->status = static_cast<fe_status_t>(status);
      // The parameters come from the cache, not from the locked transponder.
      e->parameters.frequency = a.frequency;
      e->parameters.u.qpsk.symbol_rate = a.symbol_rate;
      e->parameters.u.qpsk.fec_inner = static_cast<fe_code_rate_t>(a.inner_fec);
      return 0;
    }
    default:
      return -ENOTTY;
  }
}

}  // namespace v5
