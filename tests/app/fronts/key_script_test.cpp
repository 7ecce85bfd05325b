/*
 * Checks parseKeyScript, which turns a whitespace-separated script into ScriptStep values in
 * order. Key names become key codes, and words with wait:, until:, shot: or a *count suffix become
 * wait, until, shot or repeated key steps. A malformed or unknown word throws KeyScriptError, and
 * for an unknown key its message lists every key name. keyNames() gives the names in code order,
 * so a name's index is its code.
 */
#include <gtest/gtest.h>

#include "emulator/app/fronts/key_script.h"

using app::KeyScriptError;
using app::parseKeyScript;
using app::ScriptStep;

TEST(KeyScript, KeysAndMarksInOrder) {
  // Eleven steps: five keys, then wait, until and shot, then red*3 expanded into three separate
  // key steps at indices 8 to 10.
  auto steps = parseKeyScript("down ok 1 2 ok wait:500 until:\"Scansione terminata\" shot:out.png red*3");
  ASSERT_EQ(steps.size(), 11u);
  EXPECT_EQ(steps[0].kind, ScriptStep::Key);
  EXPECT_EQ(steps[0].key, 11);  // down
  EXPECT_EQ(steps[1].key, 14);  // ok
  EXPECT_EQ(steps[2].key, 1);
  EXPECT_EQ(steps[3].key, 2);
  EXPECT_EQ(steps[5].kind, ScriptStep::Wait);
  EXPECT_EQ(steps[5].waitMs, 500);
  EXPECT_EQ(steps[6].kind, ScriptStep::Until);
  EXPECT_EQ(steps[6].name, "Scansione terminata");
  // An until without its own bound has boundS 0.
  EXPECT_EQ(steps[6].boundS, 0);
  EXPECT_EQ(steps[7].kind, ScriptStep::Shot);
  EXPECT_EQ(steps[7].name, "out.png");
  for (int i = 8; i < 11; ++i) EXPECT_EQ(steps[static_cast<size_t>(i)].key, 16);  // red
}

TEST(KeyScript, UntilWithItsOwnBoundAndUnquotedText) {
  auto steps = parseKeyScript("until:'have fun!':12.5 until:Finito");
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].name, "have fun!");
  EXPECT_DOUBLE_EQ(steps[0].boundS, 12.5);
  EXPECT_EQ(steps[1].name, "Finito");
}

TEST(KeyScript, EveryKeyNameMapsToItsCode) {
  const auto& names = app::keyNames();
  // The order is 0 to 9, then up, down, left, right, ok, exit, red, green, yellow, blue and menu:
  // so down is 11, ok 14 and red 16, as checked above.
  ASSERT_EQ(names.size(), 21u);
  for (size_t i = 0; i < names.size(); ++i) {
    auto steps = parseKeyScript(names[i]);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].key, static_cast<int>(i)) << names[i];
  }
}

TEST(KeyScript, UnknownKeyIsRefusedWithTheKeyList) {
  try {
    parseKeyScript("down enter");
    FAIL() << "no error";
  } catch (const KeyScriptError& e) {
    std::string m = e.what();
    EXPECT_NE(m.find("'enter'"), std::string::npos) << m;
    EXPECT_NE(m.find("0 1 2 3 4 5 6 7 8 9 up down left right ok exit red green yellow blue menu"),
              std::string::npos) << m;
  }
}

TEST(KeyScript, MalformedWordsAreRefused) {
  // Empty values, non-numbers, negative waits, an empty or unclosed quote, text after a closing
  // quote without a colon, a zero bound, an unknown prefix, counts of 0, non-numbers or over 1000,
  // and "OK", since key names are matched case-sensitively.
  const char* bad[] = {"wait:", "wait:5x", "wait:-3", "until:", "until:\"\"", "until:\"x\"5",
                       "until:\"x\":0", "shot:", "sleep:4", "ok*0", "ok*x", "ok*1001", "until:\"open",
                       "OK"};
  for (const char* b : bad) EXPECT_THROW(parseKeyScript(b), KeyScriptError) << b;
}

TEST(KeyScript, BareShotMeansTheScreenshotOption) {
  // A bare shot carries an empty name, unlike shot:out.png.
  auto steps = parseKeyScript("ok shot");
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[1].kind, ScriptStep::Shot);
  EXPECT_TRUE(steps[1].name.empty());
}

TEST(KeyScript, EmptyScriptHasNoSteps) {
  // Spaces, a newline and a tab alone give no steps and no error.
  EXPECT_TRUE(parseKeyScript("   \n\t ").empty());
}
