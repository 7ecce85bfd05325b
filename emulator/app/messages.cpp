#include "emulator/app/messages.h"

#include <cstdarg>
#include <cstdio>

namespace app {

namespace {
void sayList(const char* format, va_list args) {
  // One write per message, so that lines of two threads do not interleave.
  char text[2048];
  int n = std::snprintf(text, sizeof text, "scrutafasci-emu: ");
  std::vsnprintf(text + n, sizeof text - n - 1, format, args);
  std::fprintf(stderr, "%s\n", text);
}
}  // namespace

void say(const char* format, ...) {
  va_list args;
  va_start(args, format);
  sayList(format, args);
  va_end(args);
}

int fail(ExitStatus status, const char* format, ...) {
  va_list args;
  va_start(args, format);
  sayList(format, args);
  va_end(args);
  return status;
}

}  // namespace app
