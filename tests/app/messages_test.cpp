// What scrutafasci-emu says: one prefix, the whole message, the status given back.
#include <gtest/gtest.h>

#include <string>

#include "emulator/app/messages.h"

namespace {

// fail writes one line to stderr with the program prefix and returns the status it was given, so a
// caller can return the call directly.
TEST(Messages, FailWritesThePrefixOnceAndGivesTheStatus) {
  testing::internal::CaptureStderr();
  int status = app::fail(app::kExitScenario, "bad scenario %s: %d", "x.toml", 7);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "scrutafasci-emu: bad scenario x.toml: 7\n");
  EXPECT_EQ(status, app::kExitScenario);
}

TEST(Messages, LongMessagesArriveWhole) {
  // The 5000-character path makes the message far longer than a small fixed buffer, so any
  // truncation would show in the comparison.
  std::string path(5000, 'p');
  testing::internal::CaptureStderr();
  app::say("cannot write %s: %s", path.c_str(), "No space left on device");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "scrutafasci-emu: cannot write " + path + ": No space left on device\n");
}

}  // namespace
