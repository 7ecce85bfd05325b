/*
 * Builds an emu::Scenario step by step for tests, with each setter returning the builder so calls
 * chain. Satellites are appended in order, and lnb(), carrier() and drawnCarrier() always change
 * the most recently added satellite, creating a default one at 192 on port 0 if none exists yet.
 * Frequencies are given in MHz and symbol rates in kS/s and are stored in kHz and S/s. build()
 * returns a copy, so one builder can produce several scenarios.
 */
#include "support/scenario_builder.h"

#include <cmath>

namespace testsupport {

ScenarioBuilder::ScenarioBuilder() {
  // A fixed seed of 42 makes anything drawn from the scenario repeat from run to run, and a zero
  // LO error keeps carriers at the exact frequencies the test gives.
  s_.name = "test";
  s_.seed = 42;
  s_.lo_error_khz_max = 0;
}

ScenarioBuilder& ScenarioBuilder::satellite(int orbital_position, int diseqc_port, const std::string& name) {
  emu::Satellite sat;
  sat.orbital_position = orbital_position;
  sat.diseqc_port = diseqc_port;
  sat.name = name;
  s_.satellites.push_back(sat);
  return *this;
}

ScenarioBuilder& ScenarioBuilder::lnb(uint32_t lof_low_khz, uint32_t lof_high_khz, uint32_t threshold_khz) {
  // Calling lnb() before satellite() is allowed; it first adds a satellite at 192 on port 0 named
  // "sat".
  if (s_.satellites.empty()) satellite(192, 0);
  s_.satellites.back().lnb = emu::customLnb(lof_low_khz, lof_high_khz, threshold_khz);
  return *this;
}

ScenarioBuilder& ScenarioBuilder::lnb(const emu::Lnb& lnb, emu::PolarisationKind kind) {
  if (s_.satellites.empty()) satellite(192, 0);
  s_.satellites.back().lnb = lnb;
  s_.satellites.back().polarisation_kind = kind;
  return *this;
}

ScenarioBuilder& ScenarioBuilder::carrier(double mhz, emu::Polarisation pol, uint32_t ksps, int fec, double esno_db,
                                          emu::DeliverySystem system) {
  if (s_.satellites.empty()) satellite(192, 0);
  emu::Carrier c;
  // lround turns the MHz value into whole kHz despite binary rounding, so 10714.25 MHz becomes
  // 10714250 kHz rather than one kHz less.
  c.frequency_khz = static_cast<uint32_t>(std::lround(mhz * 1000));
  c.polarisation = pol;
  // 27500 kS/s becomes 27500000 S/s; the product is done in uint32_t, so values above about
  // 4294967 kS/s wrap.
  c.symbol_rate = ksps * 1000;
  c.fec = fec;
  c.system = system;
  // Every builder carrier gets a roll-off of 0.35 and no setter changes it.
  c.rolloff = 0.35;
  c.esno_db = esno_db;
  c.esno_given = true;
  s_.satellites.back().carriers.push_back(c);
  return *this;
}

ScenarioBuilder& ScenarioBuilder::drawnCarrier(double mhz, emu::Polarisation pol, uint32_t ksps, int fec,
                                               bool listed) {
  // The Es/N0 of 0 passed here is a placeholder; clearing esno_given below makes the knobs draw
  // the level instead.
  carrier(mhz, pol, ksps, fec, 0);
  s_.satellites.back().carriers.back().esno_given = false;
  s_.satellites.back().carriers.back().listed = listed;
  return *this;
}

ScenarioBuilder& ScenarioBuilder::seed(uint64_t s) {
  s_.seed = s;
  return *this;
}

ScenarioBuilder& ScenarioBuilder::loError(double khz_max) {
  s_.lo_error_khz_max = khz_max;
  return *this;
}

// Uses the same MHz-to-kHz and kS/s-to-S/s conversions as carrier().
ScenarioBuilder& ScenarioBuilder::tunedTo(int orbital_position, double mhz, emu::Polarisation pol, uint32_t ksps) {
  s_.tuned.orbital_position = orbital_position;
  s_.tuned.frequency_khz = static_cast<uint32_t>(std::lround(mhz * 1000));
  s_.tuned.polarisation = pol;
  s_.tuned.symbol_rate = ksps * 1000;
  return *this;
}

}  // namespace testsupport
