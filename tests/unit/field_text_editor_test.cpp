#include "edit/field_text_editor.h"

#include "bib/registers.h"
#include "headless_fixture.h"
#include "tui/forbidden_set.h"
#include "tui/widgets.h"

namespace kiplex {
namespace {

// The zero byte is built by count, because a literal "\0" converted to std::string would end at
// once and lose it.
std::string X(uint8_t scan) { return std::string(1, '\0') + static_cast<char>(scan); }

const std::string kLeft = X(kScanLeft), kRight = X(kScanRight), kUp = X(kScanUp),
                  kDown = X(kScanDown), kHome = X(kScanHome), kEnd = X(kScanEnd),
                  kDel = X(kScanDel), kIns = X(kScanIns), kPgUp = X(kScanPgUp),
                  kPgDn = X(kScanPgDn), kShiftTab = X(kScanShiftTab), kCtrlLeft = X(kScanCtrlLeft),
                  kCtrlRight = X(kScanCtrlRight), kCtrlHome = X(kScanCtrlHome),
                  kCtrlEnd = X(kScanCtrlEnd), kCtrlPgDn = X(kScanCtrlPgDn), kAltC = X(0x2E),
                  kAltS = X(0x1F), kAltR = X(0x13);

std::string Times(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The title "t: " takes 3 cells: in a text without blanks position p is on
// line (p + 2) / 76.
class FieldTextEditorTest : public HeadlessTest {
 protected:
  // Joins the rows with newlines, so a message can be looked for without knowing its place; one
  // broken over two rows would not match.
  static std::string Screen() {
    std::string all;
    for (int r = 1; r <= kScreenRows; ++r) all += Row(r) + "\n";
    return all;
  }

  // Keystrokes: an extended key's two bytes and a UTF-8 sequence each come whole.
  void Keys(const std::string& keys) {
    // The first byte gives the length of a keystroke: 0 starts an extended key of two bytes, 0xC3
    // of "é" masks to 0xC0 and also gives two, 0xE0 to 0xEF give three. Anything else goes as a
    // single byte.
    for (size_t i = 0; i < keys.size();) {
      size_t n = 1;
      if (keys[i] == '\0') n = 2;
      else if ((keys[i] & 0xE0) == 0xC0) n = 2;
      else if ((keys[i] & 0xF0) == 0xE0) n = 3;
      const std::string key = keys.substr(i, n);
      // The key is captured by value, since the lambda runs inside Edit, long after this loop has
      // ended.
      WhileWaiting([this, key] { term.PushKeys(key); });
      i += n;
    }
  }

  // Edits `text` in the entry editor's box with the scripted keys.
  std::string Edit(const std::string& text) {
    OpenWindow({3, 2, 22, 78}, PlainBox(Colour(kEdit1)));
    std::string t = text;
    FieldTextEditor("t: ", t, 3, 2, ForbidControlAndHigh(), registers);
    CloseWindow();
    EXPECT_TRUE(ScriptDone());
    return t;
  }
};

struct KeyCase {
  const char* what;
  std::string text, keys, result;  // "|" typed last shows where the cursor was
};

TEST_F(FieldTextEditorTest, EveryKeyOfTheTables) {
  const std::string a200(200, 'a');
  const KeyCase cases[] = {
      {"typing", "", "ab", "ab|"},
      {"a blank at position 1 is ignored", "", " a b", "a b|"},
      {"Backspace", "abc", kEnd + "\b", "ab|"},
      {"Backspace at position 1", "abc", "\b", "|abc"},
      {"Del", "abc", kDel, "|bc"},
      {"Ctrl-W keeps the blank", "one two three", Times(kRight, 4) + "\x17", "one | three"},
      {"Ctrl-Home", "abcdef", Times(kRight, 3) + kCtrlHome, "|def"},
      {"Ctrl-End", "abcdef", Times(kRight, 3) + kCtrlEnd, "abc|"},
      {"Esc", "abc", "\x1b", "|"},
      {"Ctrl-U", "abc", "\x15", "|"},
      {"Ctrl-C", "abc", "xy\x03", "ab|c"},
      {"Alt-C", "the war of words", kAltC, "|The War of Words"},
      {"overwrite", "abc", kIns + "X", "X|c"},
      {"overwrite behind the end appends", "ab", kEnd + kIns + "cd", "abcd|"},
      {"Left and Right", "abc", kRight + kRight + kLeft, "a|bc"},
      {"Right stops behind the end", "ab", Times(kRight, 5), "ab|"},
      {"Home", "abc", kEnd + kHome, "|abc"},
      {"Tab", "one two", "\t", "one |two"},
      {"Shift-Tab inside a word", "one two", kEnd + kShiftTab, "one |two"},
      {"Shift-Tab at a word start", "one two", "\t" + kShiftTab, "|one two"},
      {"Down", a200, kDown, std::string(76, 'a') + "|" + std::string(124, 'a')},
      {"Up", a200, kDown + kUp, "|" + a200},
      {"Up on the first line", a200, kRight + kUp, "a|" + std::string(199, 'a')},
      {"Down on the last line", "abc", kRight + kDown, "a|bc"},
      {"Ctrl-Right marks, Del deletes the block", "abcdef", Times(kCtrlRight, 3) + kDel, "|def"},
      {"Ctrl-Left marks", "abcdef", kEnd + kCtrlLeft + kCtrlLeft + kDel, "abcd|"},
      {"Ctrl-PgDn marks a line", a200, kCtrlPgDn + kDel, "|" + std::string(124, 'a')},
      {"another key clears the block", "abcdef", kCtrlRight + kCtrlRight + kRight + kDel, "abc|ef"},
      {"PgUp and PgDn keep the block", "abcdef", kCtrlRight + kPgDn + kPgUp + kDel, "|bcdef"},
      {"a letter beyond ASCII is one character", "aéb", kRight + kRight, "aé|b"},
      {"but not typed: the bytes from 0x7F on are forbidden", "ab", kRight + "ü", "a|b"},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The bar is an ordinary typed character: in overwrite mode it replaces one, which is why
    // "abc" with Ins and X ends as "X|c". After Ctrl-C it shows that only the text is restored,
    // while the cursor stays at position 3.
    Keys(c.keys + "|\r");
    EXPECT_EQ(Edit(c.text), c.result);
  }
}

TEST_F(FieldTextEditorTest, InsModeIsOnAtEveryStart) {
  // The first run switches to overwriting and leaves; had that carried over, the second would give
  // "Xbc".
  Type(kIns + "\r");
  Edit("abc");
  Type("X\r");
  EXPECT_EQ(Edit("abc"), "Xabc");
}

TEST_F(FieldTextEditorTest, EscThenEnterLeavesEmptyAndCtrlCOrTheCloseButtonRestore) {
  Type("\x1b\r");
  EXPECT_EQ(Edit("old"), "");
  // Ctrl-C brings back the starting text even after Esc has emptied it and more was typed, and it
  // stays in the editor: Enter is still needed. The close button below restores and leaves in one
  // step.
  Type("new" + kDel +
       "\x1b"
       "x\x03\r");
  EXPECT_EQ(Edit("old"), "old");
  Type("new");
  Click(3, 5);  // the close button
  EXPECT_EQ(Edit("old"), "old");
}

TEST_F(FieldTextEditorTest, AtCapacityTypingIsRefusedAndNothingIsPushedOffTheEnd) {
  const std::string full(3040, 'a');
  Type("bc\r");
  EXPECT_EQ(Edit(full), full);
  Type(kIns + "b\r");  // overwriting keeps the length
  EXPECT_EQ(Edit(full), "b" + std::string(3039, 'a'));
  Type(kEnd + "\bbc\r");  // End, Backspace: room for one
  EXPECT_EQ(Edit(full), std::string(3039, 'a') + "b");
  registers['A'] = "xyz";
  Type(kHome + kDel + kAltR + "A\r");  // a recalled text goes in as far as it fits
  EXPECT_EQ(Edit(full), "x" + std::string(3039, 'a'));
}

TEST_F(FieldTextEditorTest, ALongerValueIsKeptWholeAndEditedAtItsEnd) {
  std::string value;
  for (int i = 0; i < 1000; ++i) value += "word ";  // 5000 characters
  Type(kEnd +
       "\b\b"
       "XY\r");
  EXPECT_EQ(Edit(value), value.substr(0, 4998) + "XY");
  Type(kEnd);
  WhileWaiting([] {
    // Lines wrap at blanks: the first holds 14 words behind the title, the
    // others 15. End: position 5001 is on line 66, column 55; top line 48.
    EXPECT_EQ(Row(23, 3, 78), std::string(76, ' '));
    EXPECT_EQ(CursorRow(), 4 + 66 - 48);
    EXPECT_EQ(CursorCol(), 3 + 55);
  });
  Type("\r");
  EXPECT_EQ(Edit(value), value);
}

// A word that would run past the line's end starts the next line; Down
// keeps the column on the wrapped line.
TEST_F(FieldTextEditorTest, LinesWrapAtBlanksAndDownKeepsTheColumn) {
  std::string words;
  for (int i = 0; i < 14; ++i) words += "word ";
  const std::string text = words + "longerword tail";
  WhileWaiting([&] {
    EXPECT_EQ(Row(4, 3, 78), "t: " + words + "   ");
    EXPECT_EQ(Row(5, 3, 78), "longerword tail" + std::string(61, ' '));
  });
  Type(kDown + "X\r");
  EXPECT_EQ(Edit(text), words + "lonXgerword tail");
}

TEST_F(FieldTextEditorTest, TheTitleAndTheTextWrapAt76Columns) {
  std::string text;
  // The running alphabet makes a wrap that is off by one visible. The 200 letters split into 73
  // beside the title, 76, and 51 padded with 25 blanks.
  for (int i = 0; i < 200; ++i) text += static_cast<char>('a' + i % 26);
  WhileWaiting([&] {
    EXPECT_EQ(Row(4, 3, 78), "t: " + text.substr(0, 73));
    EXPECT_EQ(Row(5, 3, 78), text.substr(73, 76));
    EXPECT_EQ(Row(6, 3, 78), text.substr(149) + std::string(25, ' '));
    EXPECT_EQ(GetAttrAt(4, 3), Colour(kEdit3));
    EXPECT_EQ(GetAttrAt(4, 6), Colour(kEdit1));
    EXPECT_EQ(CursorRow(), 4);
    EXPECT_EQ(CursorCol(), 6);
    EXPECT_NE(Row(3).find("[■]"), std::string::npos);
    EXPECT_NE(Row(24).find("[S]═[R]═[Cap]"), std::string::npos);
    EXPECT_NE(Row(24).find("[ok]"), std::string::npos);
    EXPECT_EQ(CodeAt(3, 2), 0x1E);
    EXPECT_EQ(CodeAt(24, 79), 0x1F);
  });
  Type(kPgDn);  // the view moves one line; the cursor goes with it
  WhileWaiting([&] {
    EXPECT_EQ(Row(4, 3, 78), text.substr(73, 76));
    EXPECT_EQ(Row(6, 3, 78), std::string(76, ' '));
    EXPECT_EQ(CursorRow(), 4);
    EXPECT_EQ(CursorCol(), 6);
  });
  Type(kPgDn + "|\r");  // the last text line is not below the top line + 1: no move
  // One line down at the same column takes the cursor from position 1 to 77, hence 76 letters
  // before the mark; a second move would have made it 152.
  EXPECT_EQ(Edit(text), text.substr(0, 76) + "|" + text.substr(76));
}

TEST_F(FieldTextEditorTest, ABlockDraggedRightToLeftIsHighlightedAndDeletedExactly) {
  // "t: 0123456789": position p at column 5 + p.
  Press(4, 14);  // position 9
  Move(4, 10);   // position 5
  WhileWaiting([] {
    // The block reaches from the cell under the pointer up to, but not including, the pressed one:
    // positions 5 to 8, the digits 4 to 7. Del then removes exactly what was highlighted.
    EXPECT_EQ(GetAttrAt(4, 9), Colour(kEdit1));   // "3"
    EXPECT_EQ(GetAttrAt(4, 10), Colour(kEdit2));  // "4" .. "7"
    EXPECT_EQ(GetAttrAt(4, 13), Colour(kEdit2));
    EXPECT_EQ(GetAttrAt(4, 14), Colour(kEdit1));  // "8", where the press was
  });
  Release(4, 10);
  Type(kDel + "|\r");
  EXPECT_EQ(Edit("0123456789"), "0123|89");
}

TEST_F(FieldTextEditorTest, MouseButtonsAndRows) {
  Click(24, 30);  // on the bottom line but no button: End
  // The two marks record where End and Home put the cursor, so one result covers all four clicks.
  // "[Cap]" comes after them and still raises the "t" behind the "<".
  Type("|");
  Click(3, 40);  // the top line: Home
  Type("<");
  Click(24, 13);  // "[Cap]": "[S]═[R]═[Cap]" stands from column 4
  Click(24, 74);  // "[ok]"
  EXPECT_EQ(Edit("the war"), "<The War|");
  Click(6, 30);  // below the last text line: nothing
  Click(4, 8);   // position 3
  Type("|\r");
  EXPECT_EQ(Edit("abcdef"), "ab|cdef");
}

TEST_F(FieldTextEditorTest, ScrollArrowsOfBothBoxes) {
  const std::string text(76 * 30, 'x');
  Click(24, 2);   // down arrow of this box
  Click(25, 80);  // and of the entry editor's box
  WhileWaiting([] { EXPECT_EQ(CursorRow(), 4); });
  Click(3, 79);  // up arrow
  Type("|\r");
  // The cursor was pulled into the view by whole lines, to line 2, and stays.
  std::string expected = text;
  // Two lines below position 1 is position 153, as (153 + 2) / 76 = 2 with column 3 left over, so
  // 152 letters precede the mark. Had the up arrow taken the cursor along, it would be 76.
  expected.insert(152, "|");
  EXPECT_EQ(Edit(text), expected);
}

TEST_F(FieldTextEditorTest, RegistersSaveTheBlockOrTheFirst255CharactersAndRecallAtTheCursor) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += static_cast<char>('a' + i % 26);
  Type(kAltS + "a\r");
  Edit(text);
  EXPECT_EQ(registers['A'], text.substr(0, 255));
  Type(kCtrlRight + kCtrlRight + kAltS + "B" + kEnd + kAltR + "B|\r");
  EXPECT_EQ(Edit("hello"), "hellohe|");
  Type(kAltR + "\x1b\r");  // the register window is left without a choice
  EXPECT_EQ(Edit("x"), "x");
  Click(24, 9);  // "[R]"
  Type("A");
  Click(24, 9);
  Type(
      "\x1b"
      "\r");
  EXPECT_EQ(Edit(""), text.substr(0, 255));
}

TEST_F(FieldTextEditorTest, UnbalancedTextIsReportedAndRepairedOnLeaving) {
  Type("\r");
  WhileWaiting([] {
    EXPECT_NE(Screen().find(" Braces/double quotes in text not balanced! "), std::string::npos);
  });
  Type("\r");
  EXPECT_EQ(Edit("@jan # \"the meeting"), "@jan # \"the meeting\"");
  Type("\r");
  WhileWaiting(
      [] { EXPECT_NE(Screen().find(" Braces in text not balanced! "), std::string::npos); });
  Type("\r");
  EXPECT_EQ(Edit("a {b"), "a {b}");
  // BibTeX counts \{ as a brace: left unpaired it would swallow the file.
  Type("\r");
  WhileWaiting(
      [] { EXPECT_NE(Screen().find(" Braces in text not balanced! "), std::string::npos); });
  Type("\r");
  EXPECT_EQ(Edit("Thi\\{'ebaux"), "Thi\\{'ebaux\\}");
}

}  // namespace
}  // namespace kiplex
