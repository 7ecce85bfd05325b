// The second-generation demodulator the DVB API v5 face drives: DVB-S and DVB-S2
// (QPSK, 8PSK) on the box's RF path (LNB, switch, spectrum of tuner.h). A DVB-S2
// carrier locks when its Es/N0 clears the QEF threshold of its modulation and code
// rate (gen2_knobs.h); a DVB-S carrier locks when requested as DVB-S or DVB-S2, as
// on real DVB-S2 demodulators; a DVB-S2 carrier requested as DVB-S does not.
//
// The interface holds no DVB API type, so the v5 face can include the kernel's
// headers beside it. Thread-safe.
#pragma once
#include <cstdint>
#include <mutex>

#include "emulator/scenario/scenario.h"
#include "emulator/tuner/gen2_knobs.h"

namespace emu {

class Box;

struct Gen2Tuning {
  DeliverySystem system = DeliverySystem::DvbS;
  uint32_t if_khz = 0;            // intermediate frequency, as the v5 API passes it for satellite
  uint32_t symbol_rate = 0;       // symbols per second
  std::string code_rate;          // "3/4", or empty for auto
  Modulation modulation = Modulation::Qpsk;
  double rolloff = 0.35;
};

struct Gen2Reading {
  bool signal = false, carrier = false, viterbi = false, sync = false, lock = false;
  uint16_t strength = 0;          // relative, 0..65535
  bool has_cnr = false;
  double cnr_db = 0;              // Es/N0 the demodulator estimates (with the carrier)
  uint64_t pre_error_bits = 0, pre_total_bits = 0;    // since the lock
  uint64_t post_error_bits = 0, post_total_bits = 0;
  uint64_t error_blocks = 0, total_blocks = 0;
  int satellite = -1, carrier_index = -1;              // the carrier locked on
  Gen2Tuning locked;              // its parameters as the demodulator reports them (IF with the offset)
};

class Gen2Demod {
public:
  explicit Gen2Demod(Box& box) : box_(box) {}

  // LNB supply: 0 (off), 13 or 18 volts. EINVAL otherwise.
  int setVoltage(int volts);
  int setTone(bool on);
  // A DiSEqC master command of 3..6 bytes; EINVAL for another length.
  int sendDiseqc(const uint8_t* message, int length);
  // Tone burst: 0 satellite A, 1 satellite B.
  int sendBurst(int which);
  // Starts an acquisition; EINVAL for an IF outside the tuner's window.
  int tune(const Gen2Tuning& t);
  // The state at the box's current time.
  Gen2Reading read();
  const Gen2Knobs& knobs() const { return knobs_; }
  // Es/N0 a carrier of the given system needs to lock (with the implementation loss).
  double thresholdDb(const Carrier& c) const;

private:
  Box& box_;
  Gen2Knobs knobs_;
  std::mutex mutex_;
  Gen2Tuning requested_;
  bool tuned_ = false;
};

}  // namespace emu
