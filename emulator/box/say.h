// The emulator's lines on standard error: the program's name once, then the message.
// The name is written here and nowhere else.
#pragma once
#include <cstdarg>

namespace emu {

void say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void sayList(const char* format, va_list args);

}  // namespace emu
