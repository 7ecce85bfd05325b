/*
 * Turns the plug-in's DVB API v1 frontend and SEC requests into DVB API v5 terms without touching
 * a device. Enum fields are read through raw, so values outside the v1 enums survive to be
 * range-checked. secPlan checks a whole SEC sequence before it lays out any v5 step. Status and
 * readings are moved onto the v1 scales, with none returned where a v5 reading cannot be used.
 */
#include "emulator/bridge/translate.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "emulator/bridge/v5_numbers.h"
#include "emulator/tuner/rf_model.h"

namespace emu::bridge {

namespace {

// A 32-bit enum field read as the plug-in wrote it, whatever value it holds.
template <class E>
int32_t raw(const E& e) {
  // memcpy copies the enum's bytes with no conversion, so an out-of-range value the plug-in stored
  // comes back unchanged for the range checks.
  int32_t v;
  static_assert(sizeof v == sizeof e, "32-bit enum");
  std::memcpy(&v, &e, sizeof v);
  return v;
}

std::string hexBytes(const secDiseqcCmd& d) {
  char b[64];
  // Prints E0 for the framing whatever d.framing holds, which matches the message secPlan sends.
  int n = std::snprintf(b, sizeof b, "E0 %02X %02X", d.addr, d.cmd);
  for (int i = 0; i < d.numParams && i < SEC_MAX_DISEQC_PARAMS; ++i)
    n += std::snprintf(b + n, sizeof b - n, " %02X", d.params[i]);
  return b;
}

// Any address whose high nibble is 1, such as 0x10 or 0x15, passes; the one parameter is the port
// byte.
bool committedSwitch(const secDiseqcCmd& d) { return (d.addr & 0xF0) == 0x10 && d.cmd == 0x38 && d.numParams == 1; }

uint16_t cap16(uint64_t v) { return static_cast<uint16_t>(std::min<uint64_t>(v, 65535)); }

}  // namespace

uint32_t fecToV5(int v1_fec) {
  if (v1_fec >= FEC_1_2 && v1_fec <= FEC_8_9) return static_cast<uint32_t>(v1_fec);
  return v5::kFecAuto;
}

int fecToV1(uint32_t v5_fec) {
  // The cut at 8 is what makes v5 auto, 9, come back as FEC_AUTO.
  if (v5_fec <= 8) return static_cast<int>(v5_fec);
  return FEC_AUTO;
}

std::vector<Property> tuningProperties(const FrontendParameters& p) {
  // DTV_TUNE stays last: a v5 driver applies the properties set before it when it arrives, so
  // anything placed after it would miss this tuning.
  return {
      {v5::kDeliverySystem, v5::kSysDvbs},
      {v5::kFrequency, p.Frequency},
      {v5::kInversion, v5::kInversionAuto},
      {v5::kSymbolRate, p.u.qpsk.SymbolRate},
      {v5::kInnerFec, fecToV5(raw(p.u.qpsk.FEC_inner))},
      {v5::kTune, 0},
  };
}

void fillFrontend(uint32_t frequency_khz, uint32_t inversion, uint32_t symbol_rate, uint32_t fec,
                  FrontendParameters* p) {
  p->Frequency = frequency_khz;
  // v5 inversion values 0, 1 and 2 are cast as they stand; anything larger is read as auto.
  p->Inversion = inversion <= 2 ? static_cast<SpectralInversion>(inversion) : INVERSION_AUTO;
  p->u.qpsk.SymbolRate = symbol_rate;
  p->u.qpsk.FEC_inner = static_cast<CodeRate>(fecToV1(fec));
}

int voltageToV5(int v1_voltage, std::string* note) {
  switch (v1_voltage) {
    case SEC_VOLTAGE_OFF: return v5::kVoltageOff;
    case SEC_VOLTAGE_13: return v5::kVoltage13;
    case SEC_VOLTAGE_18: return v5::kVoltage18;
    case SEC_VOLTAGE_13_5:
      if (note) *note = "13.5 V sent as 13 V";
      return v5::kVoltage13;
    case SEC_VOLTAGE_18_5:
      if (note) *note = "18.5 V sent as 18 V";
      return v5::kVoltage18;
    case SEC_VOLTAGE_LT:
      if (note) *note = "the low-tension LNB supply has no v5 setting: not sent";
      return -EOPNOTSUPP;
  }
  return -EINVAL;
}

int toneToV5(int v1_tone) {
  if (v1_tone == SEC_TONE_ON) return v5::kToneOn;
  if (v1_tone == SEC_TONE_OFF) return v5::kToneOff;
  return -EINVAL;
}

SecPlan secPlan(const secCmdSequence& seq) {
  SecPlan plan;
  // Read once as plain integers, so each range check below sees exactly what the plug-in wrote.
  int32_t voltage = raw(seq.voltage), mini = raw(seq.miniCommand), tone_mode = raw(seq.continuousTone);
  // Refused whole, as the box refuses it: values outside the API's, too many commands.
  if (voltage < SEC_VOLTAGE_OFF || voltage > SEC_VOLTAGE_18_5 || mini < SEC_MINI_NONE || mini > SEC_MINI_B ||
      (tone_mode != SEC_TONE_ON && tone_mode != SEC_TONE_OFF) || seq.numCommands < 0 || seq.numCommands > 64) {
    plan.error = -EINVAL;
    return plan;
  }
  // A positive count with a null array is refused before any element is read.
  if (seq.numCommands > 0 && !seq.commands) {
    plan.error = -EFAULT;
    return plan;
  }
  // Every command is checked before any step is built, so a bad last command refuses the sequence
  // with nothing planned.
  for (int i = 0; i < seq.numCommands; ++i) {
    int32_t type = raw(seq.commands[i].type);
    if (type < SEC_CMDTYPE_DISEQC || type > SEC_CMDTYPE_DISEQC_RAW ||
        ((type == SEC_CMDTYPE_DISEQC || type == SEC_CMDTYPE_DISEQC_RAW) &&
         seq.commands[i].u.diseqc.numParams > SEC_MAX_DISEQC_PARAMS)) {
      plan.error = -EINVAL;
      return plan;
    }
  }
  std::vector<SecStep> bus;   // what goes on the DiSEqC bus, with its gaps
  for (int i = 0; i < seq.numCommands; ++i) {
    const secCommand& c = seq.commands[i];
    switch (raw(c.type)) {
      case SEC_CMDTYPE_DISEQC:
      case SEC_CMDTYPE_DISEQC_RAW: {
        const secDiseqcCmd& d = c.u.diseqc;
        if (!committedSwitch(d)) {
          plan.skipped.push_back("DiSEqC " + hexBytes(d) + " is not a committed-switch command: not sent");
          break;
        }
        SecStep s;
        s.kind = SecStep::MasterCommand;
        // Only params[0] goes out; committedSwitch has already required numParams to be 1.
        s.msg = {0xE0, d.addr, d.cmd, d.params[0], 0, 0};   // framing always E0: no reply wanted
        s.len = 4;
        bus.push_back(s);
        bus.push_back({SecStep::Wait, kSecSettleMs, {}, 0});
        break;
      }
      case SEC_CMDTYPE_PAUSE:
        // A pause of 40000 ms becomes a 10000 ms wait.
        bus.push_back({SecStep::Wait, static_cast<int>(std::min<uint32_t>(c.u.pause, 10000)), {}, 0});
        break;
      case SEC_CMDTYPE_VSEC:
        plan.skipped.push_back("a VSEC command: not sent");
        break;
    }
  }
  if (mini != SEC_MINI_NONE) plan.skipped.push_back(std::string("tone burst ") + (mini == SEC_MINI_A ? "A" : "B") +
                                                    ": not sent");
  std::string note;
  int v5_voltage = voltageToV5(voltage, &note);
  if (!note.empty()) plan.skipped.push_back(note);
  // The tone goes off first only when a master command will use the bus. Example: 18 V, one
  // committed switch and tone on give Tone off, Voltage 18, Wait 15, the command, Wait 15, Tone
  // on.
  bool talks = std::any_of(bus.begin(), bus.end(), [](const SecStep& s) { return s.kind == SecStep::MasterCommand; });
  if (talks) plan.steps.push_back({SecStep::Tone, v5::kToneOff, {}, 0});
  // For the low-tension setting neither a voltage step nor its settle wait is planned.
  if (v5_voltage >= 0) {
    plan.steps.push_back({SecStep::Voltage, v5_voltage, {}, 0});
    plan.steps.push_back({SecStep::Wait, kSecSettleMs, {}, 0});
  }
  plan.steps.insert(plan.steps.end(), bus.begin(), bus.end());
  // tone_mode already passed the range check above, so this never carries -EINVAL.
  plan.steps.push_back({SecStep::Tone, toneToV5(tone_mode), {}, 0});
  return plan;
}

bool attemptOver(uint32_t v5_status, uint64_t since_tune_us, uint64_t timeout_us) {
  return (v5_status & (v5::kHasLock | v5::kTimedOut)) || since_tune_us >= timeout_us;
}

uint32_t v1Status(uint32_t s, bool attempt_over) {
  if (!attempt_over) return 0;
  // Once the attempt is over, POWER and TUNER_HAS_LOCK are always set; a v5 status of only
  // FE_TIMEDOUT gives just those two.
  uint32_t r = FE_HAS_POWER | FE_TUNER_HAS_LOCK;
  if (s & v5::kHasSignal) r |= FE_HAS_SIGNAL;
  if (s & v5::kHasCarrier) r |= FE_HAS_CARRIER;
  if (s & v5::kHasViterbi) r |= FE_HAS_VITERBI;
  if (s & v5::kHasSync) r |= FE_HAS_SYNC;
  if (s & v5::kHasLock) r |= FE_HAS_LOCK;
  return r;
}

std::optional<uint16_t> snrFromCnr(const Stat& s) {
  if (s.scale == v5::kScaleRelative) return cap16(s.uvalue);
  if (s.scale != v5::kScaleDecibel) return std::nullopt;
  // Built once on first use; the CNR, given in 0.001 dB, goes through nirFor with these defaults,
  // and the result is clamped to 0..65535 before rounding.
  static const Knobs knobs;   // the box demodulator's curve, as shipped
  double v = 3.0 * (0x5EFF - nirFor(s.svalue / 1000.0, knobs));
  return static_cast<uint16_t>(std::lround(std::clamp(v, 0.0, 65535.0)));
}

std::optional<uint16_t> strengthFromStat(const Stat& s) {
  if (s.scale == v5::kScaleRelative) return cap16(s.uvalue);
  if (s.scale != v5::kScaleDecibel) return std::nullopt;
  // -60 dBm (svalue -60000) gives 40 * 65535 / 80 = 32767.5, rounded to 32768; anything below -100
  // dBm clamps to 0.
  double v = (s.svalue / 1000.0 + 100.0) * 65535.0 / 80.0;
  return static_cast<uint16_t>(std::lround(std::clamp(v, 0.0, 65535.0)));
}

std::optional<uint32_t> berFromCounts(const Stat& prev_errors, const Stat& prev_total, const Stat& errors,
                                      const Stat& total) {
  if (errors.scale != v5::kScaleCounter || total.scale != v5::kScaleCounter) return std::nullopt;
  // A counter that went back (a new tuning reset it) counts from zero.
  bool restarted = prev_errors.scale != v5::kScaleCounter || prev_total.scale != v5::kScaleCounter ||
                   total.uvalue < prev_total.uvalue || errors.uvalue < prev_errors.uvalue;
  // After a restart the current counts are taken whole.
  uint64_t e0 = restarted ? 0 : prev_errors.uvalue, t0 = restarted ? 0 : prev_total.uvalue;
  uint64_t bits = total.uvalue - t0, errs = errors.uvalue - e0;
  if (bits == 0) return std::nullopt;
  // Scales errors to a 2^21-bit window: 10 errors over 2097152 new bits give 10, and 10 errors
  // over 1048576 give 20.
  double per_window = static_cast<double>(errs) * 2097152.0 / static_cast<double>(bits);
  return static_cast<uint32_t>(std::min(std::llround(per_window), 0xFFFFFFFFLL));
}

}  // namespace emu::bridge
