// What an X protocol error does to the emulator: logged, never the end of the program.
#pragma once

namespace win {

// Replaces Xlib's default error handler, which prints and exits with status 1. SDL sends
// requests about its window from more than one place (a wake-up message while the
// window goes, a property of a window already destroyed); such an error is harmless
// to the box and must not end a scan. Call after SDL_Init.
void keepXErrorsFromExiting();

}  // namespace win
