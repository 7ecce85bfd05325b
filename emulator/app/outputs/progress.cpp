/*
 * Shows scan progress in one of two ways: a single bar line redrawn in place with "\r" and the
 * erase-to-end-of-line escape, or plain lines printed when something changes. update tries
 * fittedLine at the terminal's current width; once that width is too small, it switches to plain
 * lines for the rest of the run. note clears a shown bar before printing, so its line is not
 * overwritten, and finish prints a closing line that ends with a newline. The last* fields
 * remember what the previous plain line showed, which limits how often plain lines print and keeps
 * finish from repeating one.
 */
#include "emulator/app/outputs/progress.h"

#include <algorithm>
#include <cmath>

#include "emulator/app/outputs/summary.h"
#include "emulator/app/fronts/terminal_front.h"

namespace app {

Progress::Progress(std::FILE* out, bool bar) : out_(out), bar_(bar) {}

std::string Progress::formatClock(double seconds) {
  // Rounded to whole seconds, with negative values treated as 0: 3725.4 gives "1:02:05" and 125
  // gives "2:05".
  long s = std::lround(std::max(0.0, seconds));
  char buf[32];
  if (s >= 3600) std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
  return buf;
}

namespace {

// The compact numbers shared by the fitted and bar lines, with percent clamped to 0..100.
std::string numbersOf(const ProgressInfo& p) {
  char buf[200];
  std::snprintf(buf, sizeof buf, "%3d%% %5d MHz TP %d svc %d box %s wall %s", std::clamp(p.percent, 0, 100),
                p.freqMHz, p.handOvers, p.services, Progress::formatClock(p.boxTimeS).c_str(),
                Progress::formatClock(p.wallTimeS).c_str());
  return buf;
}

}  // namespace

std::string Progress::barLine(const ProgressInfo& p, int width) {
  int pc = std::clamp(p.percent, 0, 100);
  // Integer division: a width of 30 at 45% gives 13 '#' and 17 '-'.
  int filled = width * pc / 100;
  std::string bar(static_cast<size_t>(filled), '#');
  bar += std::string(static_cast<size_t>(width - filled), '-');
  return "[" + bar + "] " + numbersOf(p);
}

std::string Progress::plainLine(const ProgressInfo& p) {
  char buf[256];
  std::snprintf(buf, sizeof buf, "scan: %3d%%  %5d MHz  transponders %d  services %d  box %s  wall %s",
                std::clamp(p.percent, 0, 100), p.freqMHz, p.handOvers, p.services,
                formatClock(p.boxTimeS).c_str(), formatClock(p.wallTimeS).c_str());
  return buf;
}

std::string Progress::fittedLine(const ProgressInfo& p, int columns) {
  if (columns < kMinColumns) return "";
  // One column is kept free, so writing the last character cannot wrap the line onto a new row.
  int room = columns - 1;
  // The bar takes what the numbers leave, 5 to 30 marks; with less room, the numbers alone.
  std::string numbers = numbersOf(p);
  // The 3 columns are the two brackets and the space after them: with room 99 and 60 columns of
  // numbers, marks is 36, capped at 30.
  int marks = room - static_cast<int>(textWidth(numbers)) - 3;
  std::string line = marks >= 5 ? barLine(p, std::min(marks, 30)) : numbers;
  // Two columns are kept for the spaces before the status, which is shown only when at least 12
  // columns are left.
  int left = room - static_cast<int>(textWidth(line)) - 2;
  if (left >= 12 && !p.status.empty()) {
    std::string status;
    size_t cols = 0;
    for (char c : p.status) {
      // Only bytes that start a UTF-8 character are counted, each as one column, so multibyte
      // characters are never split.
      if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && static_cast<int>(++cols) > left) break;
      status += c;
    }
    line += "  " + status;
  }
  // A line that is still too wide (the numbers alone wider than room) returns "", which update
  // treats as too narrow.
  if (static_cast<int>(textWidth(line)) > room) return "";
  return line;
}

int Progress::columns() const { return terminalWidth(fileno(out_)); }

void Progress::clearBar() {
  // "\r" moves to column 0 and "\033[K" erases the rest, leaving the row blank for the next
  // output.
  if (barShown_) std::fprintf(out_, "\r\033[K");
  barShown_ = false;
}

void Progress::update(const ProgressInfo& p) {
  if (bar_) {
    std::string line = fittedLine(p, columns());
    if (!line.empty()) {
      std::fprintf(out_, "\r%s\033[K", line.c_str());
      std::fflush(out_);
      barShown_ = true;
      return;
    }
    // Too narrow for a bar that does not wrap: plain lines from now on.
    clearBar();
    // After this switch bar_ stays false, so later updates never return to the bar.
    bar_ = false;
  }
  // Plain lines: at every tenth of the range, at each hand-over, and at least
  // every 30 s of wall time; nothing before the scan has shown a frequency.
  if (p.freqMHz <= 0) return;
  // Dividing by 10 compares tenths: 39 to 41 is due, 41 to 48 is not. Because lastHandOvers_
  // starts at -1, the first call with a frequency is always due.
  bool due = p.percent / 10 != lastPercent_ / 10 || p.handOvers != lastHandOvers_ ||
             p.wallTimeS - lastPrintWall_ >= 30;
  if (!due) return;
  lastPercent_ = p.percent;
  lastHandOvers_ = p.handOvers;
  lastPrintWall_ = p.wallTimeS;
  lastLine_ = plainLine(p);
  std::fprintf(out_, "%s\n", lastLine_.c_str());
  std::fflush(out_);
}

void Progress::note(const std::string& line) {
  clearBar();
  std::fprintf(out_, "%s\n", line.c_str());
  std::fflush(out_);
}

void Progress::finish(const ProgressInfo& p) {
  // A bar that still fits ends with a newline, so later output starts below it; otherwise a plain
  // line prints only if it differs from the last one printed.
  std::string line = bar_ ? fittedLine(p, columns()) : "";
  if (bar_ && !line.empty()) {
    std::fprintf(out_, "\r%s\033[K\n", line.c_str());
    barShown_ = false;
  } else if (plainLine(p) != lastLine_) {
    std::fprintf(out_, "%s\n", plainLine(p).c_str());
  }
  std::fflush(out_);
}

}  // namespace app
