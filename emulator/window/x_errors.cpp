#include "emulator/window/x_errors.h"

#include <atomic>
#include <cstdio>

#include <X11/Xlib.h>

namespace win {

namespace {
std::atomic<int> reported{0};

int logXError(Display* display, XErrorEvent* e) {
  // A few lines at most: an error repeated each frame would fill the terminal.
  if (reported.fetch_add(1) < 3) {
    char text[160] = "";
    XGetErrorText(display, e->error_code, text, sizeof text);
    std::fprintf(stderr, "scrutafasci-emu: X error ignored: %s (request %d)\n", text, e->request_code);
  }
  return 0;
}
}  // namespace

void keepXErrorsFromExiting() { XSetErrorHandler(logXError); }

}  // namespace win
