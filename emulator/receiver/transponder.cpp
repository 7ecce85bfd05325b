// eTransponder: a transponder record of the lists; tune() moves the receiver there.
#include <emulator/receiver/internal.h>

#include <cerrno>
#include <host/gui/eerror.h>
#include <emulator/box/box.h>
#include <emulator/bridge/bridge.h>
#include <emulator/bridge/host_tuning.h>
#include <emulator/tuner/tuner.h>

using namespace emu;
using namespace emu::rx;

// A new record starts with state 0 and no valid satellite parameters, so tune() refuses it with
// -ENOENT until setSatellite has run.
eTransponder::eTransponder(eTransponderList& l) : list(&l), state(0) {}

// Copies field by field, so the copy keeps pointing at the same transponder list as its source.
eTransponder& eTransponder::operator=(const eTransponder& o) {
  satellite = o.satellite;
  list = o.list;
  transport_stream_id = o.transport_stream_id;
  original_network_id = o.original_network_id;
  state = o.state;
  return *this;
}

// The integer polarisation is stored as given; tune() reads any nonzero value as vertical and zero
// as horizontal.
void eTransponder::setSatellite(int frequency, int symbol_rate, int polarisation, int fec, int orbital_position,
                                int inversion) {
  satellite.valid = 1;
  satellite.frequency = static_cast<unsigned int>(frequency);
  satellite.symbol_rate = static_cast<unsigned int>(symbol_rate);
  satellite.polarisation = polarisation;
  satellite.fec = fec;
  satellite.orbital_position = orbital_position;
  satellite.inversion = inversion;
}

// Returns 0 or a negative errno: -ENOENT for a record without parameters, -ENXIO when the current
// scenario has no satellite at its position, otherwise the result of the bridge or the tuner.
int eTransponder::tune() {
  if (!satellite.valid) return -ENOENT;
  State& s = rx::state();
  {
    std::lock_guard<std::mutex> l(s.m);
    // Syncing must come before current is set: a rebuild resets current and the controller's
    // transponder, and would wipe the new position.
    syncLocked(s);
    if (!box().scenario().satelliteAt(satellite.orbital_position)) {
      eDebug("receiver: no satellite at %d to tune to", satellite.orbital_position);
      return -ENXIO;
    }
    // The receiver keeps its own copy, so the caller's record may go away while the service
    // controller still points at this one.
    s.current = std::make_unique<eTransponder>(*this);
    s.service_controller.transponder = s.current.get();
  }
  // Like the box's own tuning: the command goes out, the demodulator acquires in its own time.
  if (bridge::Bridge* b = bridge::active()) {
    const Satellite* sat = box().scenario().satelliteAt(satellite.orbital_position);
    int e = bridge::tuneThrough(*b, *sat, satellite.frequency,
                                satellite.polarisation ? Polarisation::Vertical : Polarisation::Horizontal,
                                satellite.symbol_rate, satellite.fec);
    if (e) eDebug("receiver: tuning %u kHz failed (%d)", satellite.frequency, -e);
    return e;
  }
  TuneRequest r;
  r.orbital_position = satellite.orbital_position;
  r.frequency_khz = satellite.frequency;
  r.polarisation = satellite.polarisation ? Polarisation::Vertical : Polarisation::Horizontal;
  r.symbol_rate = satellite.symbol_rate;
  r.fec = satellite.fec;
  // The call returns at once instead of waiting for lock.
  r.wait = false;
  TuneOutcome o = box().tuner().tune(r);
  if (o.error) eDebug("receiver: tuning %u kHz failed (%d)", satellite.frequency, o.error);
  // The tuner reports a positive error; it is negated to match the errno values returned above.
  return o.error ? -o.error : 0;
}
