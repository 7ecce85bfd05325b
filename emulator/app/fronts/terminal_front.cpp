/*
 * Drives an interactive run on a terminal. RawTerminal switches the input to non-canonical,
 * no-echo mode and restores it when destroyed. TerminalKeyReader turns the typed bytes into keys
 * that go to the Driver. FramePrinter prints readScreen's lines whenever they change.
 * runTerminalFront waits at most 50 ms per read, so an idle pass can settle a lone Esc, and it
 * limits how often the screen is read. On a terminal each frame is redrawn over the last one with
 * cursor escapes; into a pipe, only the changed lines are appended.
 */
#include "emulator/app/fronts/terminal_front.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "emulator/app/box/interrupts.h"
#include "emulator/app/fronts/screen_view.h"
#include "emulator/app/outputs/summary.h"
#include "emulator/app/fronts/terminal_keys.h"
#include "emulator/box/box.h"
#include "emulator/graphics/screenshot_name.h"

namespace app {

namespace {

// Raw terminal input for the duration of an interactive run; Ctrl-C stays a signal.
class RawTerminal {
public:
  // When tcgetattr fails, for example because the input is not a terminal, nothing is changed and
  // ok_ stays false. VMIN and VTIME of zero make ::read return at once with whatever is there,
  // because poll in read() does the waiting. The saved settings go to restoreTerminalOnInterrupt
  // before raw mode is set.
  explicit RawTerminal(int fd) : fd_(fd) {
    if (tcgetattr(fd_, &saved_) != 0) return;
    termios raw = saved_;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    restoreTerminalOnInterrupt(fd_, saved_);
    ok_ = tcsetattr(fd_, TCSANOW, &raw) == 0;
  }
  // The saved settings are put back only if raw mode was actually set.
  ~RawTerminal() {
    if (ok_) tcsetattr(fd_, TCSANOW, &saved_);
    forgetTerminal();
  }
  // Bytes available within timeoutMs: "" on timeout; false at the end of input.
  bool read(int timeoutMs, std::string& bytes) {
    bytes.clear();
    pollfd p{fd_, POLLIN, 0};
    int r = poll(&p, 1, timeoutMs);
    // A poll timeout and a poll error both give true with empty bytes, which the caller treats as
    // an idle pass.
    if (r <= 0) return true;
    char buf[64];
    ssize_t n = ::read(fd_, buf, sizeof buf);
    // n == 0 is the end of input and returns false; EINTR returns true with no bytes; any other
    // read error returns false.
    if (n <= 0) return n < 0 && errno == EINTR;
    bytes.assign(buf, static_cast<size_t>(n));
    return true;
  }

private:
  int fd_;
  termios saved_{};
  bool ok_ = false;
};

// Only UTF-8 lead bytes count as columns, so a character's continuation bytes are kept whole. With
// width 80, 79 characters are kept.
std::string fitted(const std::string& line, int width) {
  // Cut by characters, not bytes, one column short of the edge so nothing wraps.
  std::string out;
  size_t cols = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    if ((c & 0xC0) != 0x80) {
      if (static_cast<int>(cols) >= width - 1) break;
      ++cols;
    }
    out += line[i];
  }
  return out;
}

const char* kScanTitle = "Scrutafasci at work";

}  // namespace

FramePrinter::FramePrinter(std::FILE* out, bool inPlace, int width) : out_(out), inPlace_(inPlace), width_(width) {}

// ESC [n A moves up over the drawn lines, \r goes to column 0, and ESC [J clears everything below,
// so the next frame starts where the old one began.
void FramePrinter::erase() {
  if (drawn_ > 0) std::fprintf(out_, "\033[%dA\r\033[J", drawn_);
  drawn_ = 0;
}

void FramePrinter::show(const std::vector<std::string>& lines) {
  // An unchanged frame prints nothing, in both modes.
  if (lines == last_) return;
  if (inPlace_) {
    erase();
    // ESC [K clears whatever a longer line of the old frame left to the right.
    for (const auto& l : lines) std::fprintf(out_, "%s\033[K\n", fitted(l, width_).c_str());
    drawn_ = static_cast<int>(lines.size());
  } else if (last_.empty() || lines.empty() || last_.front() != lines.front()) {
    // Another window: all of it.
    for (const auto& l : lines) std::fprintf(out_, "%s\n", l.c_str());
  } else {
    // The same window: the lines that changed.
    for (size_t i = 1; i < lines.size(); ++i)
      if (i >= last_.size() || last_[i] != lines[i]) std::fprintf(out_, "%s\n", lines[i].c_str());
  }
  last_ = lines;
  std::fflush(out_);
}

void FramePrinter::note(const std::string& line) {
  if (inPlace_) {
    erase();
    std::fprintf(out_, "%s\033[K\n", fitted(line, width_).c_str());
    // The frame comes back below the note.
    std::vector<std::string> frame;
    // Swapping leaves last_ empty, so show() does not skip the frame as unchanged and draws it
    // again under the note.
    frame.swap(last_);
    show(frame);
  } else {
    std::fprintf(out_, "%s\n", line.c_str());
  }
  std::fflush(out_);
}

int terminalWidth(int fd) {
  winsize ws{};
  // A failed ioctl or a zero column count falls back to 80.
  if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
  return 80;
}


bool runTerminalFront(Driver& d, const TerminalFrontOptions& o) {
  using Clock = std::chrono::steady_clock;
  RawTerminal term(o.inputFd);
  TerminalKeyReader reader;
  int outFd = fileno(o.out);
  bool tty = isatty(outFd);
  FramePrinter frames(o.out, tty, terminalWidth(outFd));
  frames.note(terminalKeyHelp());
  bool shotsOk = true;
  // Starting a second in the past lets the first draw(true) through the 100 ms check.
  auto lastDraw = Clock::now() - std::chrono::seconds(1);
  auto draw = [&](bool now) {
    // A few frames a second at most; the scan shares the toolkit's lock.
    if (!now && Clock::now() - lastDraw < std::chrono::milliseconds(250)) return;
    // Even a forced draw waits 100 ms after the last one; an unforced draw waits 250 ms. For
    // example, a key pressed 150 ms after a draw redraws at once, while without a key the next
    // redraw comes at 250 ms.
    if (Clock::now() - lastDraw < std::chrono::milliseconds(100)) return;
    lastDraw = Clock::now();
    frames.show(screenLines(readScreen()));
  };
  auto leaving = [&] {
    bool scanning = d.topTitle().find(kScanTitle) != std::string::npos;
    frames.note(scanning ? "leaving: closing the scan\u2026" : "leaving\u2026");
  };
  draw(true);
  while (!d.pluginDone()) {
    if (interruptRequested()) {
      leaving();
      return shotsOk;
    }
    std::string bytes;
    if (!term.read(50, bytes)) {
      frames.note("end of input: leaving\u2026");
      return shotsOk;
    }
    // With no bytes, idle() lets a lone pending Esc become the Exit key and drops any stalled
    // sequence.
    std::vector<TerminalKey> keys = bytes.empty() ? reader.idle() : reader.feed(bytes);
    bool pressed = false;
    for (const TerminalKey& k : keys) {
      switch (k.kind) {
        case TerminalKey::Remote: d.press(k.remote); pressed = true; break;
        case TerminalKey::Exit: d.press("exit"); pressed = true; break;
        case TerminalKey::Leave: leaving(); return shotsOk;
        case TerminalKey::Shot: {
          std::string path = emu::nextScreenshotPath(o.shotFolder), err;
          if (d.screenshot(path, &err)) {
            frames.note(emu::screenshotLine(path, emu::box().clock().now() / 1e6));
          } else {
            frames.note("screenshot " + path + " failed: " + err);
            shotsOk = false;
          }
          break;
        }
      }
    }
    draw(pressed);
  }
  draw(true);
  return shotsOk;
}

}  // namespace app
