/*
 * Puts the shared box back to defaults through its accessors; the request log is switched off
 * before it is emptied.
 */
#include "support/box_reset.h"

#include "emulator/box/box.h"

namespace testsupport {

void resetBox() {
  emu::Box& b = emu::box();
  b.faults().clear();
  b.clock().setRealtime(false);
  b.clock().reset(0);
  b.knobs() = emu::Knobs();
  b.tuner().requests().enable(false);
  b.tuner().requests().clear();
}

}  // namespace testsupport
