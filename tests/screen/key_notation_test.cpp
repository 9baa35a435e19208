/*
 * Checks how the notation for keys, mouse and clock becomes script steps, and how mouse steps
 * become terminal events. ParseKeyNotation turns a string into a vector of ScriptStep, whose kind
 * tells which members the tests may read: key bytes, a screen position or a time. Keystrokes puts
 * key bytes into readable hex for comparison, and refused notations must throw NotationError. The
 * last test goes a stage further: QueueStep feeds steps to a HeadlessTerminal, one HeldMouse
 * carries the state from step to step, and NextEvent gives the events back in order.
 */
#include "key_notation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace kiplex {
namespace {

// The keystrokes of a notation, each as its key bytes in hex ("0 48").
std::string Keystrokes(const std::string& notation) {
  std::string out;
  for (const ScriptStep& step : ParseKeyNotation(notation)) {
    // This text equals no expected value, so a step of another kind fails the comparison with its
    // reason in the message.
    if (step.kind != ScriptStep::kKeys) return "not only keys";
    if (!out.empty()) out += " | ";
    for (size_t i = 0; i < step.keys.size(); ++i) {
      static const char kHex[] = "0123456789ABCDEF";
      // The byte must be unsigned before it is split: where plain char is signed, C3 would be
      // negative and the shift would index before kHex. Unsigned, it gives 12 and 3, hence "C3".
      const unsigned char b = step.keys[i];
      if (i) out += ' ';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

TEST(KeyNotation, NamesTheProgramsKeyCodes) {
  const struct {
    const char* notation;
    const char* keys;
  } cases[] = {
      {"ab", "61 | 62"},
      {"a\nb\r\n", "61 | 62"},  // newlines are ignored
      {"é", "C3 A9"},           // one keystroke
      {"<Enter><Esc><Tab><BS><lt>", "0D | 1B | 09 | 08 | 3C"},
      {"<space><Space>", "20 | 20"},
      {"<S-Tab><Ins><Del>", "00 0F | 00 52 | 00 53"},
      {"<Up><Down><Left><Right>", "00 48 | 00 50 | 00 4B | 00 4D"},
      {"<Home><End><PgUp><PgDn>", "00 47 | 00 4F | 00 49 | 00 51"},
      {"<C-Left><C-Right><C-Home><C-End>", "00 73 | 00 74 | 00 77 | 00 75"},
      {"<C-PgUp><C-PgDn>", "00 84 | 00 76"},
      {"<C-a><C-z><C-C>", "01 | 1A | 03"},
      {"<A-a><A-q><A-m><A-S>", "00 1E | 00 10 | 00 32 | 00 1F"},
  };
  for (const auto& c : cases) EXPECT_EQ(Keystrokes(c.notation), c.keys) << c.notation;
}

// The help names every key the notation reads, and each one it names is read.
TEST(KeyNotation, HelpNamesEveryKeyItReads) {
  const std::string help = KeyNotationHelp();
  for (const char* name : {"<space>", "<enter>", "<pgup>", "<c-pgdn>", "<lt>", "<click:R,C>",
                           "<wait:MS>", "<screen>", "<c-X>", "<a-X>"})
    EXPECT_NE(help.find(name), std::string::npos) << name;
  const size_t keys = help.find("keys:");
  // The 5 skips "keys:" itself, and the cut ends before the newline, so names on other lines of
  // the help are not tried.
  std::string line = help.substr(keys + 5, help.find('\n', keys) - keys - 5);
  for (size_t open = line.find('<'); open != std::string::npos; open = line.find('<', open + 1)) {
    const std::string name = line.substr(open, line.find('>', open) - open + 1);
    EXPECT_NO_THROW(ParseKeyNotation(name)) << name;
  }
}

TEST(KeyNotation, MouseClockAndScreenSteps) {
  const std::vector<ScriptStep> steps =
      ParseKeyNotation("<click:3,80><press:25,1><move:2,2><release><wait:2550><screen>");
  // Six names give seven steps, because a click is a press followed by a release. The move is
  // therefore at index 3 and the wait at index 5.
  const ScriptStep::Kind kinds[] = {ScriptStep::kPress, ScriptStep::kRelease, ScriptStep::kPress,
                                    ScriptStep::kMove,  ScriptStep::kRelease, ScriptStep::kWait,
                                    ScriptStep::kScreen};
  ASSERT_EQ(steps.size(), 7u);
  for (size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(steps[i].kind, kinds[i]) << i;
  EXPECT_EQ(steps[0].row, 3);
  EXPECT_EQ(steps[0].col, 80);
  EXPECT_EQ(steps[3].row, 2);
  EXPECT_EQ(steps[5].ms, 2550);
}

// A paste takes the file's bytes whole (the name's case kept); a file that
// cannot be read is refused.
TEST(KeyNotation, PasteStepHoldsTheFilesBytes) {
  const std::string name = ::testing::TempDir() + "Paste-Notation.txt";
  std::FILE* f = std::fopen(name.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // Line breaks are ignored in typed notation and angle brackets delimit names there; inside a
  // pasted file both must come through as plain bytes.
  std::fputs("@misc{a,\r\n x=<y>}", f);
  std::fclose(f);
  const std::vector<ScriptStep> steps = ParseKeyNotation("a<paste:" + name + ">b");
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[1].kind, ScriptStep::kPaste);
  EXPECT_EQ(steps[1].keys, "@misc{a,\r\n x=<y>}");
  std::remove(name.c_str());
  EXPECT_THROW(ParseKeyNotation("<paste:" + name + ">"), NotationError);
}

TEST(KeyNotation, RefusesWhatItDoesNotKnow) {
  // Row 26 and column 81 are just past the 25 by 80 screen, and row 0 fails because positions
  // count from 1.
  for (const char* bad : {"<Foo>", "a<", "<click:26,1>", "<click:1,81>", "<click:0,5>", "<press:3>",
                          "<wait:x>", "<wait:>", "<C-1>", "<release:1,1>"})
    EXPECT_THROW(ParseKeyNotation(bad), NotationError) << bad;
}

TEST(KeyNotation, MouseStepsKeepTheHeldButtonAndThePointer) {
  FakeClock clock;
  HeadlessTerminal terminal(clock);
  HeldMouse mouse;
  for (const ScriptStep& step : ParseKeyNotation("<press:4,5><move:6,7><release>"))
    QueueStep(terminal, step, mouse);
  // Each row is kind, row, column and buttons. The release is written without a position, so its
  // 6,7 comes from the move before it.
  const int expected[3][4] = {{MouseReport::kPress, 4, 5, 1},
                              {MouseReport::kMove, 6, 7, 1},
                              {MouseReport::kRelease, 6, 7, 0}};
  for (const auto& e : expected) {
    InputEvent ev;
    ASSERT_TRUE(terminal.NextEvent(0, ev));
    EXPECT_EQ(ev.mouse.kind, e[0]);
    EXPECT_EQ(ev.mouse.row, e[1]);
    EXPECT_EQ(ev.mouse.col, e[2]);
    EXPECT_EQ(ev.mouse.buttons, e[3]);
  }
}

}  // namespace
}  // namespace kiplex
