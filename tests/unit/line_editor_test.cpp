/*
 * Tests a one-line text editor in two layers. The LineEdit tests call the key rules directly and
 * compare text, cursor and scroll offset. The LineEditorTest cases run the whole editor on a
 * headless screen: keys, clicks and screen checks are queued first, then Edit opens the box and
 * the editor works through the queue until an input makes it leave. So a script must be complete
 * before Edit is called. Cursor positions count characters from 1; the offset is the number of
 * characters scrolled off to the left.
 */
#include "tui/line_editor.h"

#include <functional>

#include "bib/registers.h"
#include "config/parameters.h"
#include "headless_fixture.h"
#include "tui/line_edit.h"
#include "tui/widgets.h"

namespace kiplex {
namespace {

// ---- The key rules, without a screen ----------------------------------------

// An editor on `text` (at most `max` characters, `width` visible) with the
// cursor at `cursor`.
LineEdit At(const std::string& text, int cursor, int max = 20, int width = 10) {
  LineEdit e(text, max, width, false);
  e.MoveTo(cursor);
  return e;
}

// Plays the caller's part: OnKey acts on control keys itself but only reports a printable one as
// kCharacter, and the text changes when Type is called with it.
void Key(LineEdit& e, uint8_t key) {
  if (e.OnKey(key) == LineAction::kCharacter) e.Type(std::string(1, static_cast<char>(key)));
}

struct KeyCase {
  const char* name;
  std::string text;
  int cursor;
  int max;
  std::function<void(LineEdit&)> keys;
  std::string result;
  int cursorAfter;
};

TEST(LineEditKeys, EachKeyOfTheTable) {
  // These helpers return functions that run later, when their own parameters are gone, so the code
  // is captured by value.
  auto ext = [](uint8_t scan) { return [scan](LineEdit& e) { e.OnExtended(scan); }; };
  auto key = [](uint8_t k) { return [k](LineEdit& e) { Key(e, k); }; };
  // A new editor starts in insert mode, so a single Ins switches it to overwrite.
  auto overwrite = [](uint8_t k) {
    return [k](LineEdit& e) {
      e.OnExtended(kScanIns);
      Key(e, k);
    };
  };
  // Typing into a full text keeps its length at max. Inserting x at 3 in "abcde" pushes out the e,
  // but overwriting at 1 replaces the last character, not the one under the cursor, which still
  // moves on to 2. Ctrl-W on a word leaves the blanks on both sides; on a blank it takes that
  // blank and the word behind it. Word moves in "one two  three" stop at 1, 5 and 10, the first
  // letters.
  const KeyCase cases[] = {
      {"insert", "abc", 2, 20, key('x'), "axbc", 3},
      {"insert at the end", "abc", 4, 20, key('x'), "abcx", 5},
      {"insert into a full text loses the last", "abcde", 3, 5, key('x'), "abxcd", 4},
      {"insert at the maximum stays there", "abcde", 5, 5, key('x'), "abcdx", 5},
      {"overwrite inside", "abc", 2, 20, overwrite('x'), "axc", 3},
      {"overwrite after the end appends", "abc", 4, 20, overwrite('x'), "abcx", 5},
      {"overwrite of a full text replaces its last", "abcde", 1, 5, overwrite('x'), "abcdx", 2},
      {"overwrite of a full text at the maximum", "abcde", 5, 5, overwrite('x'), "abcdx", 5},
      {"backspace", "abc", 3, 20, key(kKeyBackspace), "ac", 2},
      {"backspace at the start", "abc", 1, 20, key(kKeyBackspace), "abc", 1},
      {"del", "abc", 2, 20, ext(kScanDel), "ac", 2},
      {"del behind the text", "abc", 4, 20, ext(kScanDel), "abc", 4},
      {"ctrl-w", "one two three", 5, 20, key(23), "one  three", 5},
      {"ctrl-w on a blank", "one two", 4, 20, key(23), "one", 4},
      {"ctrl-home", "abcdef", 4, 20, ext(kScanCtrlHome), "def", 1},
      {"ctrl-end", "abcdef", 4, 20, ext(kScanCtrlEnd), "abc", 4},
      {"esc", "abc", 2, 20, key(kKeyEsc), "", 1},
      {"ctrl-u", "abc", 2, 20, key(21), "", 1},
      {"ctrl-c after changes", "abc", 4, 20,
       [](LineEdit& e) {
         // Ctrl-C (3) restores the text the editor was built with, even after Esc, but not the
         // cursor: Esc puts it at 1, y moves it to 2, and there it stays.
         Key(e, 'x');
         Key(e, kKeyEsc);
         Key(e, 'y');
         Key(e, 3);
       },
       "abc", 2},
      {"left", "abc", 2, 20, ext(kScanLeft), "abc", 1},
      {"left at the start", "abc", 1, 20, ext(kScanLeft), "abc", 1},
      {"right", "abc", 2, 20, ext(kScanRight), "abc", 3},
      {"right stops behind the text", "abc", 4, 20, ext(kScanRight), "abc", 4},
      {"tab", "one two  three", 2, 20, key(kKeyTab), "one two  three", 5},
      {"tab over two blanks", "one two  three", 5, 20, key(kKeyTab), "one two  three", 10},
      {"tab in the last word", "one two", 6, 20, key(kKeyTab), "one two", 8},
      {"shift-tab inside a word", "one two  three", 7, 20, ext(kScanShiftTab), "one two  three", 5},
      {"shift-tab at a word start", "one two  three", 5, 20, ext(kScanShiftTab), "one two  three",
       1},
      {"shift-tab on blanks", "one two  three", 9, 20, ext(kScanShiftTab), "one two  three", 5},
      {"shift-tab behind the text", "one two  three", 15, 20, ext(kScanShiftTab), "one two  three",
       10},
      {"home and end of a short text", "abc", 2, 20,
       [](LineEdit& e) {
         e.OnExtended(kScanEnd);
         Key(e, 'x');
         e.OnExtended(kScanHome);
         Key(e, 'y');
       },
       "yabcx", 2},
      {"other extended keys do nothing", "abc", 2, 20, ext(kScanUp), "abc", 2},
  };
  for (const KeyCase& c : cases) {
    LineEdit e = At(c.text, c.cursor, c.max);
    c.keys(e);
    EXPECT_EQ(e.Text(), c.result) << c.name;
    EXPECT_EQ(e.Cursor(), c.cursorAfter) << c.name;
  }
}

TEST(LineEditKeys, EnterLeavesAndRegisterKeysOnlyWhenEnabled) {
  LineEdit plain("abc", 20, 10, false);
  EXPECT_EQ(plain.OnKey(kKeyEnter), LineAction::kLeave);
  EXPECT_EQ(plain.OnExtended(0x1F), LineAction::kNone);
  EXPECT_EQ(plain.OnExtended(0x13), LineAction::kNone);
  LineEdit withRegisters("abc", 20, 10, true);
  EXPECT_EQ(withRegisters.OnExtended(0x1F), LineAction::kSaveRegister);
  EXPECT_EQ(withRegisters.OnExtended(0x13), LineAction::kRecallRegister);
  EXPECT_EQ(withRegisters.OnKey('a'), LineAction::kCharacter);
  // OnKey has not inserted the a, and the register keys have only reported an action; carrying it
  // out is left to the caller.
  EXPECT_EQ(withRegisters.Text(), "abc");
}

TEST(LineEditKeys, InsToggles) {
  LineEdit e("abc", 20, 10, false);
  EXPECT_TRUE(e.Insert());
  e.OnExtended(kScanIns);
  EXPECT_FALSE(e.Insert());
  e.OnExtended(kScanIns);
  EXPECT_TRUE(e.Insert());
}

// A text of 30 characters in a field showing 10.
TEST(LineEditScrolling, HomeAndEndGoToTheVisibleEdgeFirst) {
  const std::string text = "abcdefghijklmnopqrstuvwxyz0123";
  LineEdit e = At(text, 1, 40, 10);
  // The first End stops in the last visible cell without scrolling. The second goes behind the
  // text, to 31, and the offset becomes 31 - 10 = 21.
  e.OnExtended(kScanEnd);
  EXPECT_EQ(e.Cursor(), 10);
  EXPECT_EQ(e.Offset(), 0);
  e.OnExtended(kScanEnd);
  EXPECT_EQ(e.Cursor(), 31);
  EXPECT_EQ(e.Offset(), 21);
  // Home mirrors this: first to the leftmost visible character, offset + 1 = 22, then to the start
  // of the text.
  e.OnExtended(kScanHome);
  EXPECT_EQ(e.Cursor(), 22);
  EXPECT_EQ(e.Offset(), 21);
  e.OnExtended(kScanHome);
  EXPECT_EQ(e.Cursor(), 1);
  EXPECT_EQ(e.Offset(), 0);
}

TEST(LineEditScrolling, TheOffsetFollowsTheCursorBothWays) {
  LineEdit e("", 40, 10, false);
  for (char c = 'a'; c < 'a' + 15; ++c) Key(e, static_cast<uint8_t>(c));
  EXPECT_EQ(e.Cursor(), 16);
  EXPECT_EQ(e.Offset(), 6);  // the cursor stands in the last visible cell
  // Ten steps take the cursor from 16 to 6. The first cell shows character offset + 1 = 7, so the
  // last step has to scroll, to offset 6 - 1 = 5.
  for (int i = 0; i < 10; ++i) e.OnExtended(kScanLeft);
  EXPECT_EQ(e.Offset(), 5);
  // Deletes the five characters before the cursor, a to e, and the cursor at 1 pulls the offset
  // back to 0.
  e.OnExtended(kScanCtrlHome);
  EXPECT_EQ(e.Offset(), 0);
  EXPECT_EQ(e.Text(), "fghijklmno");
}

TEST(LineEditText, Utf8CharactersAreEditedWhole) {
  // Positions count characters, not bytes: é has two bytes and € three, yet the cursor at 3 is on
  // the €. Backspace takes the whole é, Del then the whole €.
  LineEdit e = At("aé€b", 3);
  EXPECT_EQ(e.Length(), 4);
  Key(e, kKeyBackspace);
  EXPECT_EQ(e.Text(), "a€b");
  e.OnExtended(kScanDel);
  EXPECT_EQ(e.Text(), "ab");
  e.Type("ü");
  EXPECT_EQ(e.Text(), "aüb");
  // A byte that is no UTF-8 is one character of its own.
  LineEdit raw = At("x\xFFy", 3);
  Key(raw, kKeyBackspace);
  EXPECT_EQ(raw.Text(), "xy");
}

TEST(LineEditText, ATextLongerThanTheMaximumIsKeptWhole) {
  LineEdit e("abcdefgh", 5, 10, false);
  // The text came with 8 characters, more than the maximum of 5, so the limit rises to 8 instead
  // of the text being cut.
  EXPECT_EQ(e.Limit(), 8);
  e.OnExtended(kScanEnd);
  Key(e, 'x');
  EXPECT_EQ(e.Text(), "abcdefgh");
}

// ---- The editor on the screen -------------------------------------------------

// The field: box at row 4, column 3; prompt "Name: " at row 5, column 4;
// the text from column 10. With width 74 the box spans columns 3..78.
class LineEditorTest : public HeadlessTest {
 protected:
  static constexpr int kTextCol = 10;

  // Runs the editor on its own copy of the text and returns what became of it. The width includes
  // the prompt: 74 leaves 68 cells for text, columns 10 to 77.
  std::string Edit(std::string text, int maxLength = 255, int width = 74,
                   const ForbiddenSet& forbidden = ForbiddenSet()) {
    OpenWindow({4, 3, 3, width + 2}, PlainBox(Colour(kDialog1)));
    LineEditor("Name: ", text, 5, 4, maxLength, width, forbidden);
    CloseWindow();
    EXPECT_TRUE(ScriptDone());
    EXPECT_EQ(MouseShowCounter(), 0);  // the pointer is hidden again
    return text;
  }
  // Bytes that arrive together, as a terminal sends a UTF-8 character.
  void TypeAtOnce(const std::string& bytes) {
    // Runs only when the script gets to it, so the lambda holds its own copy of the bytes.
    script.push_back([this, bytes] { term.PushKeys(bytes); });
  }
};

TEST_F(LineEditorTest, DrawsPromptTextAndButtonsInTheDialogColours) {
  WhileWaiting([] {
    EXPECT_EQ(Row(5, 4, 15), "Name: Smith ");
    EXPECT_EQ(GetAttrAt(5, 4), Colour(kDialog3));
    EXPECT_EQ(GetAttrAt(5, kTextCol), Colour(kDialog1));
    EXPECT_EQ(GetAttrAt(5, 77), Colour(kDialog1));
    EXPECT_EQ(Row(4, 5, 7), "[■]");
    EXPECT_EQ(Row(6, 5, 11), "[S]═[R]");
    EXPECT_EQ(Row(6, 73, 76), "[ok]");
    EXPECT_EQ(CursorRow(), 5);
    EXPECT_EQ(CursorCol(), kTextCol);
  });
  Type("\r");
  EXPECT_EQ(Edit("Smith"), "Smith");
}

TEST_F(LineEditorTest, RegistersOnlyAtWidth74) {
  // Filled first, so that a recall would show in the text and a save into A would show in the
  // register.
  registers.Store('A', "Journal");
  WhileWaiting([] {
    EXPECT_EQ(Row(6, 5, 11), "═══════");
    EXPECT_EQ(Row(6, 69, 72), "[ok]");
  });
  Type(Ext(0x13) + Ext(0x1F) + "\r");  // Alt-R and Alt-S do nothing
  EXPECT_EQ(Edit("text", 255, 70), "text");
  EXPECT_EQ(registers['A'], "Journal");
}

TEST_F(LineEditorTest, WithoutTheMouseNoButtonsAreDrawn) {
  MouseInUse = false;
  WhileWaiting([] {
    EXPECT_EQ(Row(4, 5, 7), "═══");
    EXPECT_EQ(Row(6, 5, 11), "═══════");
    EXPECT_EQ(Row(6, 73, 76), "════");
  });
  Type("\r");
  Edit("");
}

TEST_F(LineEditorTest, EscEmptiesWithoutLeaving) {
  Type("\x1b");
  WhileWaiting([] { EXPECT_EQ(Row(5, kTextCol, kTextCol + 5), "      "); });
  Type("\r");
  EXPECT_EQ(Edit("Smith"), "");
}

TEST_F(LineEditorTest, CtrlCBringsBackTheTextAsOnEntry) {
  // Ctrl-C goes back past the Esc to the text of entry, but stays in the editor, so Enter is still
  // needed.
  Type(std::string("xy\x1b") + "z" + "\x03" + "\r");
  EXPECT_EQ(Edit("Smith"), "Smith");
}

TEST_F(LineEditorTest, TheCloseButtonBringsBackTheTextAndLeaves) {
  Type("xyz");
  // Column 6 is the middle of "[■]". No Enter follows, so the click itself has to end the edit.
  Click(4, 6);
  EXPECT_EQ(Edit("Smith"), "Smith");
}

TEST_F(LineEditorTest, OkButtonLeavesWithTheText) {
  Type("xyz");
  Click(6, 74);
  EXPECT_EQ(Edit(""), "xyz");
}

TEST_F(LineEditorTest, ForbiddenCharactersAreNotTyped) {
  Type("1a2b3\r");
  EXPECT_EQ(Edit("", 255, 74, ForbidAllBut("0123456789")), "123");
}

TEST_F(LineEditorTest, ClicksOnTheTextRowMoveTheCursor) {
  // The text grows to abXcdef, YabXcdef, YabXcdefZ and YabXcdefZ!. Nothing is scrolled, so column
  // 12 is character 12 - 10 + 1 = 3.
  Click(5, kTextCol + 2);  // on the "c" of "abcdef"
  Type("X");
  Click(5, kTextCol - 1);  // just left of the text: Home
  Type("Y");
  Click(5, 78);  // at x = width: End
  Type("Z");
  Click(5, kTextCol + 40);  // beyond the text: behind its last character
  Type("!\r");
  EXPECT_EQ(Edit("abcdef"), "YabXcdefZ!");
}

TEST_F(LineEditorTest, LongTextScrollsAndShowsItsEnd) {
  const std::string text(50, 'a');
  // After both Ends and bcd the cursor is at 54 and the offset 54 - 14 = 40, so characters 41 to
  // 53 and one blank are shown.
  Type(Ext(kScanEnd) + Ext(kScanEnd) + "bcd");
  // Width 20, prompt 6: 14 visible cells, columns 10..23.
  WhileWaiting([] {
    EXPECT_EQ(Row(5, kTextCol, 23), "aaaaaaaaaabcd ");
    EXPECT_EQ(CursorCol(), 23);
  });
  Type(Ext(kScanHome) + Ext(kScanHome));
  WhileWaiting([] {
    EXPECT_EQ(Row(5, kTextCol, 23), "aaaaaaaaaaaaaa");
    EXPECT_EQ(CursorCol(), kTextCol);
  });
  Type("\r");
  EXPECT_EQ(Edit(text, 255, 20), text + "bcd");
}

TEST_F(LineEditorTest, Utf8CharactersAreTypedAndShownWhole) {
  Type(Ext(kScanEnd));
  TypeAtOnce("é");
  TypeAtOnce("€");
  WhileWaiting([] {
    EXPECT_EQ(Row(5, kTextCol, kTextCol + 3), "Gé€ ");
    EXPECT_EQ(CursorCol(), kTextCol + 3);
  });
  Type(std::string(1, kKeyBackspace));
  TypeAtOnce("\xC3x");  // a broken sequence is dropped, the next key kept
  Type("\r");
  EXPECT_EQ(Edit("G"), "Géx");
}

TEST_F(LineEditorTest, OverwriteAtTheMaximumReplacesTheLastCharacter) {
  // The text already has its four characters, so X replaces the d although the cursor is at 1.
  Type(Ext(kScanIns) + Ext(kScanHome) + "X\r");
  EXPECT_EQ(Edit("abcd", 4), "abcX");
}

TEST_F(LineEditorTest, UnbalancedBracesAreReportedAndRepairedOnLeaving) {
  const std::string text(30, 'a');
  // The cursor starts at 1, so the brace goes in front. This Enter finds it unclosed and brings up
  // the message instead of leaving.
  Type("{\r");
  WhileWaiting([] {
    EXPECT_EQ(Row(9, 25, 56), "║ Braces in text not balanced! ║");
    EXPECT_EQ(Row(5, kTextCol, 23), "aaaaaaaaaaaaa ");  // the field shows the text's end
  });
  // Answers the message; the editor then leaves with the missing closer added at the end.
  Type("\r");
  EXPECT_EQ(Edit(text, 255, 20), "{" + text + "}");
}

TEST_F(LineEditorTest, RepairKeepsTheMaximumLength) {
  // "{abc" already fills the maximum of 4, so no closer fits and the opening brace is taken out
  // instead.
  Type("{\r\r");
  EXPECT_EQ(Edit("abc", 4), "abc");
  // An escaped brace counts for BibTeX; where no closer fits, it goes.
  Type("\r\r");
  // The backslash goes together with its brace.
  EXPECT_EQ(Edit("ab\\{", 4), "ab");
}

TEST_F(LineEditorTest, AltSSavesAndAltRRecallsThroughTheRegisterWindow) {
  Type(Ext(0x1F));
  WhileWaiting([] { EXPECT_EQ(Row(5, 4, 5), "A:"); });
  Type("q");  // lower case names the same register
  // Changes the text after the save, so that the recall has something to replace.
  Type(Ext(kScanHome) + Ext(kScanHome) + "x");
  Type(Ext(0x13) + "Q");
  // The recall has replaced the whole text, x included, and left the cursor at the start, where
  // the ! goes in.
  Type("!\r");
  EXPECT_EQ(Edit("Phys. Rev."), "!Phys. Rev.");
  EXPECT_EQ(registers['Q'], "Phys. Rev.");
}

TEST_F(LineEditorTest, RegisterButtonsWork) {
  registers.Store('B', "Nature");
  // Recall comes before save, so C must receive the text as it now is, Nature, and not the one on
  // entry.
  Click(6, 9);  // "[R]"
  Type("B");
  Click(6, 6);  // "[S]"
  Type("C\r");
  EXPECT_EQ(Edit("old"), "Nature");
  EXPECT_EQ(registers['C'], "Nature");
}

TEST_F(LineEditorTest, RecallIsCutToTheMaximumLength) {
  registers.Store('A', "abcdefgh");
  Type(Ext(0x13) + "A\r");
  EXPECT_EQ(Edit("", 5), "abcde");
}

TEST_F(LineEditorTest, AMouseTextCursorPaintsTheCursorCell) {
  Params.mouseCursorGiven = true;
  WhileWaiting([] {
    EXPECT_EQ(GetAttrAt(5, kTextCol), Colour(kDialog2));
    EXPECT_EQ(GetAttrAt(5, kTextCol + 1), Colour(kDialog1));
  });
  // The painted cell moves with the cursor, and the one it leaves must get the text colour back.
  Type(Ext(kScanRight));
  WhileWaiting([] {
    EXPECT_EQ(GetAttrAt(5, kTextCol), Colour(kDialog1));
    EXPECT_EQ(GetAttrAt(5, kTextCol + 1), Colour(kDialog2));
  });
  Type("\r");
  Edit("ab");
}

}  // namespace
}  // namespace kiplex
