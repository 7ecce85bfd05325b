#include "emulator/box/say.h"

#include <cstdio>
#include <string>

namespace emu {

void sayList(const char* format, va_list args) {
  // One write per message, so that lines of two threads do not interleave; as long
  // as the message is (a path or a list of options may be long).
  va_list again;
  va_copy(again, args);
  int n = std::vsnprintf(nullptr, 0, format, again);
  va_end(again);
  std::string text = "scrutafasci-emu: ";
  if (n > 0) {
    size_t head = text.size();
    text.resize(head + static_cast<size_t>(n) + 1);
    std::vsnprintf(&text[head], static_cast<size_t>(n) + 1, format, args);
    text.resize(head + static_cast<size_t>(n));
  }
  text += '\n';
  std::fputs(text.c_str(), stderr);
}

void say(const char* format, ...) {
  va_list args;
  va_start(args, format);
  sayList(format, args);
  va_end(args);
}

}  // namespace emu
