/*
 * Runs the emulator under a pseudo-terminal of a given size, so tests can type keys into it and
 * read its screen output as plain text. The constructor forks the child with TERM set to xterm.
 * pump reads whatever is pending and rebuilds the escape-free text from all raw bytes so far, and
 * waitFor polls that text for a substring. finish waits for the exit, kills the child on timeout
 * and caches the status, which the destructor checks to decide whether a child is still left to
 * kill.
 */
#include "app/pty_process.h"

#include "app/emu_process.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace apptest {

std::string plainText(const std::string& raw) {
  std::string out;
  for (size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (c == '\033') {
      // CSI: ESC [ parameters final; anything else: ESC and one byte.
      if (i + 1 < raw.size() && raw[i + 1] == '[') {
        // Skips ESC and '[', then the parameter bytes up to the final byte in 0x40-0x7E; the
        // loop's own increment skips that final byte. For example "\033[1;31mHi\r\n" becomes
        // "Hi\n".
        i += 2;
        while (i < raw.size() && !(raw[i] >= 0x40 && raw[i] <= 0x7E)) ++i;
      } else {
        ++i;
      }
      continue;
    }
    // Carriage returns are dropped so lines end in a bare newline.
    if (c != '\r') out += c;
  }
  return out;
}

EmuPty::EmuPty(const std::vector<std::string>& args, const std::string& home, int cols, int rows) {
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(cols);
  ws.ws_row = static_cast<unsigned short>(rows);
  // The child gets the pty as its terminal with this window size, so the program sees cols x rows.
  pid_ = forkpty(&master_, nullptr, nullptr, &ws);
  if (pid_ < 0) throw std::runtime_error("forkpty");
  if (pid_ == 0) {
    setenv("TERM", "xterm", 1);
    execEmu(args, home);
  }
}

EmuPty::~EmuPty() {
  // Only a child that finish has not reaped is killed and waited for.
  if (pid_ > 0 && status_ < 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

void EmuPty::type(const std::string& bytes) {
  ssize_t n = write(master_, bytes.data(), bytes.size());
  (void)n;
}

void EmuPty::pump(int timeoutMs) {
  pollfd p{master_, POLLIN, 0};
  // Returns at once when nothing arrives within timeoutMs or poll fails; at most 4096 bytes are
  // read per call.
  if (poll(&p, 1, timeoutMs) <= 0) return;
  char buf[4096];
  ssize_t n = read(master_, buf, sizeof buf);
  if (n > 0) {
    raw_.append(buf, static_cast<size_t>(n));
    // The text is rebuilt from all raw bytes so far, so an escape sequence split across two reads
    // is still removed.
    text_ = plainText(raw_);
  }
}

bool EmuPty::waitFor(const std::string& part, double timeoutS, size_t from) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long>(timeoutS * 1000));
  for (;;) {
    // Only text after offset from is searched, so a caller can ignore output it has already seen.
    if (text_.size() > from && text_.find(part, from) != std::string::npos) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    pump(50);
  }
}

int EmuPty::finish(double timeoutS) {
  if (status_ >= 0) return status_;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long>(timeoutS * 1000));
  int st = 0;
  for (;;) {
    pump(20);
    pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) break;
    if (std::chrono::steady_clock::now() > end) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &st, 0);
      break;
    }
  }
  for (int i = 0; i < 5; ++i) pump(10);   // what was left in the pty
  // Exit code, or 128 plus the signal number when the child was killed, as shells report it; once
  // cached, later calls return it at once.
  status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return status_;
}

}  // namespace apptest
