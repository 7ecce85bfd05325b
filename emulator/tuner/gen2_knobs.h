// Parameters of the second-generation demodulator behind the DVB API v5 face
// (DVB-S and DVB-S2, QPSK and 8PSK), with their sources. The RF path, the LNB,
// the switch and the readings' scales are the first generation's (knobs.h).
#pragma once
#include <array>

#include "emulator/scenario/scenario.h"

namespace emu {

struct Gen2Knobs {
  // Quasi-error-free Es/N0 (packet error rate 1e-7, normal FECFRAME, AWGN) of each
  // DVB-S2 modulation and code rate: EN 302 307-1 V1.4.1, table 13.
  struct QefRow {
    Modulation modulation;
    const char* code_rate;
    double esno_db;
  };
  std::array<QefRow, 17> qef_s2 = {{
      {Modulation::Qpsk, "1/4", -2.35}, {Modulation::Qpsk, "1/3", -1.24}, {Modulation::Qpsk, "2/5", -0.30},
      {Modulation::Qpsk, "1/2", 1.00},  {Modulation::Qpsk, "3/5", 2.23},  {Modulation::Qpsk, "2/3", 3.10},
      {Modulation::Qpsk, "3/4", 4.03},  {Modulation::Qpsk, "4/5", 4.68},  {Modulation::Qpsk, "5/6", 5.18},
      {Modulation::Qpsk, "8/9", 6.20},  {Modulation::Qpsk, "9/10", 6.42},
      {Modulation::Psk8, "3/5", 5.50},  {Modulation::Psk8, "2/3", 6.62},  {Modulation::Psk8, "3/4", 7.91},
      {Modulation::Psk8, "5/6", 9.35},  {Modulation::Psk8, "8/9", 10.69}, {Modulation::Psk8, "9/10", 11.03},
  }};
  // A carrier whose code rate the lists do not give is taken at the highest
  // threshold of its modulation (9/10): it locks only where any rate would.
  // Implementation loss of the demodulator over the ideal figures (model).
  double implementation_loss_db = 0.5;
  // Symbol rate tolerance: a second-generation demodulator searches the timing
  // over a wide range (stv090x: +-1 % of the programmed rate, model keeps 0.5 %).
  double timing_tolerance = 0.005;
  // Carrier search range around the tuned frequency, whole width: the driver sweeps
  // the derotator over it, so an LNB's error of a few hundred kHz still locks
  // narrow carriers (stv090x boards: 10 MHz).
  double search_range_khz = 10000;
  // Frame synchronisation of DVB-S2 on top of the first generation's timing and
  // carrier acquisition: a few PL frames, 33282 symbols each for 8PSK (EN 302 307).
  double frame_sync_symbols = 4 * 33282;
  // Lock-to-first-bit: the counters count from the lock; bits per symbol and code rate
  // give the rate. Post-FEC errors are zero above QEF.
};

}  // namespace emu
