#include "emulator/window/x_errors.h"

#include <atomic>

#include <X11/Xlib.h>

#include "emulator/box/say.h"

namespace win {

namespace {
std::atomic<int> reported{0};

int logXError(Display* display, XErrorEvent* e) {
  // A few lines at most: an error repeated each frame would fill the terminal.
  if (reported.fetch_add(1) < 3) {
    char text[160] = "";
    XGetErrorText(display, e->error_code, text, sizeof text);
    emu::say("X error ignored: %s (request %d)", text, e->request_code);
  }
  return 0;
}
}  // namespace

void keepXErrorsFromExiting() { XSetErrorHandler(logXError); }

}  // namespace win
