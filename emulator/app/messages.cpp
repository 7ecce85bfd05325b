/*
 * Both functions forward their arguments to emu::sayList; fail also returns the status, so a
 * caller can return it in one step.
 */
#include "emulator/app/messages.h"

#include <cstdarg>

#include "emulator/box/say.h"

namespace app {

void say(const char* format, ...) {
  va_list args;
  va_start(args, format);
  emu::sayList(format, args);
  va_end(args);
}

int fail(ExitStatus status, const char* format, ...) {
  va_list args;
  va_start(args, format);
  emu::sayList(format, args);
  va_end(args);
  return status;
}

}  // namespace app
