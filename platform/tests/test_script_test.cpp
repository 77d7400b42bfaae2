// The test script's lines: what each verb reads, and where a bad line stops it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/test_script.h"

namespace {

using platform::ScriptStep;

// One script is parsed twice: whole, to see it stop at its two-word path, then from the line after
// that, where each remaining line gives one step in order.
TEST(TestScriptTest, ReadsEveryVerb) {
  const std::string text =
      "# comment\n"
      "\n"
      "shot /tmp/a b.png\n"
      "shot /tmp/x.png\r\n"
      "  tap 12 0x20\n"
      "key 0x25\n"
      "answer Quorlan Yes\n"
      "answer Are you sure ? 7\n"
      "wait 1500\n"
      "wait_file /tmp/fed.flag\n"
      "wait_idle\n"
      "command 1025\n"
      "tap_menu 30 0x1F\n";
  std::vector<ScriptStep> steps;
  std::string error;
  // "shot" with a space in the path is two words: refused, the lines before kept.
  EXPECT_FALSE(platform::ParseTestScript(text, steps, error));
  EXPECT_NE(error.find("line 3"), std::string::npos) << error;
  EXPECT_TRUE(steps.empty());

  steps.clear();
  // The search skips the refused path, which reads "/tmp/a", so the rest starts at the line ending
  // in \r\n and holds ten steps.
  ASSERT_TRUE(platform::ParseTestScript(text.substr(text.find("shot /tmp/x")), steps, error)) << error;
  ASSERT_EQ(steps.size(), 10u);
  EXPECT_EQ(steps[0].kind, ScriptStep::kShot);
  // The carriage return before the newline is no part of the path.
  EXPECT_EQ(steps[0].text, "/tmp/x.png");
  EXPECT_EQ(steps[1].kind, ScriptStep::kTap);
  EXPECT_EQ(steps[1].a, 12);
  // Numbers may be decimal or hex: 0x20 reads as 32, and the spaces before the verb do not matter.
  EXPECT_EQ(steps[1].b, 32);
  EXPECT_EQ(steps[2].a, 0x25);
  EXPECT_EQ(steps[3].kind, ScriptStep::kAnswer);
  EXPECT_EQ(steps[3].text, "Quorlan");
  // The word Yes is stored as its button number, 6, the value of IDYES.
  EXPECT_EQ(steps[3].a, 6);
  // Only the last word is the answer. Everything before it is the text, inner spaces included, and
  // a plain number such as 7 is kept as it is.
  EXPECT_EQ(steps[4].text, "Are you sure ?");
  EXPECT_EQ(steps[4].a, 7);
  EXPECT_EQ(steps[5].kind, ScriptStep::kWait);
  EXPECT_EQ(steps[5].a, 1500);
  EXPECT_EQ(steps[6].kind, ScriptStep::kWaitFile);
  EXPECT_EQ(steps[6].text, "/tmp/fed.flag");
  EXPECT_EQ(steps[7].kind, ScriptStep::kWaitIdle);
  EXPECT_EQ(steps[8].kind, ScriptStep::kCommand);
  EXPECT_EQ(steps[8].a, 1025);
  EXPECT_EQ(steps[9].kind, ScriptStep::kTapMenu);
  EXPECT_EQ(steps[9].a, 30);
  EXPECT_EQ(steps[9].b, 31);
}

TEST(TestScriptTest, BadLinesStopTheScriptThere) {
  // Several entries sit just past a limit (key 0 and 256, command 0 and 65536). Others have a
  // missing or extra word, a number with trailing letters, a negative, a verb in capitals, or a
  // value too large for 64 bits.
  const char* const bad[] = {
      "tap 1",         "tap 1 2 3",    "tap -1 5",     "tap 1 99999",  "tap x 1",        "key",
      "key 0",         "key 256",      "key 12abc",    "wait",         "wait -5",        "wait 1e3",
      "wait 99999999", "answer OK",    "answer X Maybe", "shot",       "shot a b",       "click 1 2",
      "SHOT a.png",    "tap 1 2x",     "wait 99999999999999999999", "wait_file", "wait_file a b",
      "wait_idle 5",   "command",      "command 0",    "command 65536", "command 0x", "command 1 2",
      "tap_menu 1",    "tap_menu -1 2", "tap_menu 1 2 3",
  };
  for (const char* line : bad) {
    std::vector<ScriptStep> steps;
    std::string error;
    const std::string text = std::string("wait 1\n") + line + "\nwait 2\n";
    EXPECT_FALSE(platform::ParseTestScript(text, steps, error)) << line;
    EXPECT_NE(error.find("line 2"), std::string::npos) << line << ": " << error;
    // Exactly one step shows both halves of the rule: the good line before is kept, and the good
    // line after is never read.
    ASSERT_EQ(steps.size(), 1u) << line;
    EXPECT_EQ(steps[0].a, 1);
  }
}

TEST(TestScriptTest, NoiseNeverBreaksTheReader) {
  // Random bytes: any answer, but no crash and never a step out of its ranges.
  uint32_t seed = 12345;
  for (int round = 0; round < 300; ++round) {
    std::string text;
    for (int i = 0; i < 200; ++i) {
      // The unsigned arithmetic wraps at 32 bits, and the fixed seed gives the same texts on each
      // run, so a failure can be repeated.
      seed = seed * 1103515245 + 12345;
      const char* pieces[] = {"tap ", "key ", "wait ", "shot ", "answer ", "1", "0x", "-", " ", "\n", "#", "Yes",
                              "wait_file ", "wait_idle", "command "};
      // About two draws in three add a script word, so that some lines get past the verb; the
      // others add one raw byte. The 15 must equal the number of pieces, or the index could run
      // past the array.
      text += (seed >> 16) % 3 ? pieces[(seed >> 8) % 15] : std::string(1, static_cast<char>(seed >> 24));
    }
    std::vector<ScriptStep> steps;
    std::string error;
    // The result is ignored because a refused script still leaves the steps before its bad line,
    // and those must be in range too.
    platform::ParseTestScript(text, steps, error);
    for (const ScriptStep& s : steps) {
      // Kinds without a numeric check below pass as they are.
      bool inRange = true;
      if (s.kind == ScriptStep::kTap) inRange = s.a >= 0 && s.a <= 65535 && s.b >= 0 && s.b <= 65535;
      if (s.kind == ScriptStep::kKey) inRange = s.a >= 1 && s.a <= 255;
      if (s.kind == ScriptStep::kWait) inRange = s.a >= 0 && s.a <= 600000;
      if (s.kind == ScriptStep::kCommand) inRange = s.a >= 1 && s.a <= 65535;
      EXPECT_TRUE(inRange) << s.kind << " " << s.a << " " << s.b;
    }
  }
}

// "texts" and "places" take one path, "tap_text" the rest of its line, "redraw"
// nothing; a texts or places line without a path or with two words, a tap_text
// without a text, or a redraw with a word after it, stops there.
TEST(TestScriptTest, ReadsTheTextsLines) {
  std::vector<ScriptStep> steps;
  std::string error;
  ASSERT_TRUE(platform::ParseTestScript("texts /tmp/about.txt\n", steps, error)) << error;
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].kind, ScriptStep::kTexts);
  EXPECT_EQ(steps[0].text, "/tmp/about.txt");
  steps.clear();
  ASSERT_TRUE(platform::ParseTestScript("places /tmp/about.places\n", steps, error)) << error;
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].kind, ScriptStep::kPlaces);
  EXPECT_EQ(steps[0].text, "/tmp/about.places");
  steps.clear();
  ASSERT_TRUE(platform::ParseTestScript("tap_text  Track attributes \n", steps, error)) << error;
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].kind, ScriptStep::kTapText);
  // Spaces around the text are dropped, while the one between its words stays.
  EXPECT_EQ(steps[0].text, "Track attributes");
  steps.clear();
  ASSERT_TRUE(platform::ParseTestScript("redraw\n", steps, error)) << error;
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].kind, ScriptStep::kRedraw);
  for (const char* bad :
       {"texts\n", "texts /tmp/a b.txt\n", "places\n", "places a b\n", "tap_text\n", "redraw now\n"}) {
    // Without this the redraw step read above would still be in the vector for the first bad line,
    // and the check for no steps would depend on the parser emptying it.
    steps.clear();
    EXPECT_FALSE(platform::ParseTestScript(bad, steps, error)) << bad;
    EXPECT_TRUE(steps.empty());
  }
}

}  // namespace
