// How the terminal front prints successive screens: redrawn in place on a
// terminal, as changed lines into a pipe.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "emulator/app/fronts/terminal_front.h"

namespace {

// Collects what a FramePrinter writes.
class Capture {
public:
  // open_memstream keeps buf_ and size_ describing everything written so far, but only updates
  // them at fflush or fclose, which is why take() flushes before reading them.
  Capture() { file_ = open_memstream(&buf_, &size_); }
  // The stream is closed before buf_ is freed, since closing may still write into and reallocate
  // the buffer; the null check covers an open_memstream that failed.
  ~Capture() {
    if (file_) std::fclose(file_);
    std::free(buf_);
  }
  std::FILE* file() { return file_; }
  // What was written since the last call.
  std::string take() {
    std::fflush(file_);
    std::string all(buf_, size_);
    // seen_ is how far earlier calls have read: after a first take() of 10 bytes and 5 more
    // written, substr(10) returns just those 5.
    std::string fresh = all.substr(seen_);
    seen_ = all.size();
    return fresh;
  }

private:
  std::FILE* file_ = nullptr;
  char* buf_ = nullptr;
  size_t size_ = 0, seen_ = 0;
};

// kSettings and kTyped share their first and third lines and differ in the second and fourth, so a
// diff between them is exactly two lines; kBox has another first line, and so counts as another
// window.
const std::vector<std::string> kSettings = {"window: Settings", "> Start  [1]0700", "  End    12750",
                                            "focus: Start: [1]0700"};
const std::vector<std::string> kTyped = {"window: Settings", "> Start  1[0]700", "  End    12750",
                                         "focus: Start: 1[0]700"};
const std::vector<std::string> kBox = {"message box: Avviso", "  Impossibile", "> <OK>"};

}  // namespace

TEST(FramePrinter, IntoAPipeOnlyWhatChangedAsLines) {
  Capture c;
  // Printed as into a pipe (second argument false), 80 columns wide, so no line here is cut and no
  // cursor sequence is written.
  app::FramePrinter p(c.file(), false, 80);
  p.show(kSettings);
  EXPECT_EQ(c.take(), "window: Settings\n> Start  [1]0700\n  End    12750\nfocus: Start: [1]0700\n");
  p.show(kSettings);
  EXPECT_EQ(c.take(), "") << "an unchanged screen prints nothing";
  p.show(kTyped);
  EXPECT_EQ(c.take(), "> Start  1[0]700\nfocus: Start: 1[0]700\n") << "the same window: the changed lines";
  p.show(kBox);
  EXPECT_EQ(c.take(), "message box: Avviso\n  Impossibile\n> <OK>\n") << "another window: all of it";
  p.note("screenshot: /tmp/shot-001.png");
  EXPECT_EQ(c.take(), "screenshot: /tmp/shot-001.png\n");
}

TEST(FramePrinter, OnATerminalRedrawsOverTheLastFrameWithinTheWidth) {
  Capture c;
  // As on a terminal, 12 columns wide, so every line is cut to 11 characters and ended with ESC[K,
  // erase to end of line.
  app::FramePrinter p(c.file(), true, 12);
  p.show(kSettings);
  std::string first = c.take();
  // ESC[4A moves the cursor up four lines, the height of kSettings; the first frame has nothing
  // above it to go back over.
  EXPECT_EQ(first.find("\033[4A"), std::string::npos) << "nothing to go back over yet";
  // Cut one column short of the edge (11 columns), by characters, not bytes.
  EXPECT_NE(first.find("window: Set\033[K\n"), std::string::npos) << first;
  p.show(kTyped);
  std::string second = c.take();
  // rfind at position 0 tests that the output starts with: up four lines, carriage return, ESC[J
  // to erase the rest of the screen.
  EXPECT_EQ(second.rfind("\033[4A\r\033[J", 0), 0u) << "back up over the 4 lines drawn";
  // Cut to 11 characters, "> Start  1[0]700" keeps "> Start  1[": the bracket is the eleventh.
  EXPECT_NE(second.find("> Start  1[\033[K\n"), std::string::npos) << second;
  p.show(kBox);
  EXPECT_EQ(c.take().rfind("\033[4A\r\033[J", 0), 0u);
  // The ellipsis is one character but three UTF-8 bytes, so the 11 characters kept are "leaving…
  // no", which is more than 11 bytes.
  p.note("leaving\u2026 now and more");
  std::string note = c.take();
  // kBox had three lines, so the note goes back up three, not four.
  EXPECT_EQ(note.rfind("\033[3A\r\033[J", 0), 0u) << "the note goes where the frame was";
  EXPECT_NE(note.find("leaving\u2026 no\033[K\n"), std::string::npos) << note;
  // "message box: Avviso" cut to 11 characters is "message box": the frame is drawn again after
  // the note.
  EXPECT_NE(note.find("message box\033[K\n"), std::string::npos) << "and the frame comes back below it";
}
