/*
 * Compiles small show formats, draws entries with them and reads the screen back cell by cell,
 * checking text, colours, frame and the recorded field spots. The text area is rows 3 to 24 and
 * columns 2 to 79, 78 cells wide, inside a frame on rows 2 and 25. A format has to be compiled
 * before it is drawn; DrawWith clears the old one, compiles and draws in one step, while tests
 * that compile once go on to draw several entries or settings with the same format. DrawWith
 * returns the number of lines the whole drawing takes, including those outside the visible rows.
 */
#include "view/renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "showformat_fixture.h"
#include "text/text.h"

namespace kiplex {
namespace {

class Renderer : public ShowFormatFixture {
 protected:
  void SetUp() override {
    ShowFormatFixture::SetUp();
    // The main screen frame as the main loop draws it, at depth 1.
    DrawBox({2, 1, 24, 80}, PlainBox(Colour(kEntry1)));
  }

  // Characters of a row from column `from` for `width` cells.
  static std::string Cells(int row, int from, int width) {
    // Collected as code points and encoded once, so `width` counts cells; the returned string can
    // have more bytes than that.
    std::u32string out;
    for (int col = from; col < from + width; ++col) out += GetCharAt(row, col);
    return EncodeUtf8(out);
  }
  // A text-area row (screen row 3..24), trailing blanks removed.
  static std::string TextRow(int row) {
    std::string text = Cells(row, 2, 78);
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is an
    // empty string.
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  // Draws with `format`, noting the field spots in `spots`.
  int DrawWith(const std::vector<std::string>& format, const Entry& entry, int first = 0) {
    ClearShowFormat();
    Compile(format);
    return Draw(entry, macros, first, false, false, {}, spots);
  }
  FieldSpotTable spots;
};

TEST_F(Renderer, WrapsValuesAtColumn78ByTheBlankRules) {
  // A row holds 78 cells. x70, a blank and ten letters make 81 characters: the first 78 end inside
  // the word, so the cut goes back to the blank at place 71 and the word moves down whole. With
  // "Note: " in front 72 cells are left, and the last blank among the next 72 characters is the
  // one after "aa".
  const std::string x70(70, 'x'), x77(77, 'x'), x78(78, 'x');
  const struct {
    const char* what;
    std::string format;
    std::string value;
    std::string row3, row4;
  } cases[] = {
      {"cut at the last blank of the piece", "<note>", x70 + " abcdefghij", x70, "abcdefghij"},
      {"piece ending in a blank is not cut", "<note>", x77 + " abc", x77, "abc"},
      {"blank after a full piece dropped at the line start", "<note>", x78 + " abc", x78, "abc"},
      {"word ending at column 78 is not cut", "<note>", "aaa " + std::string(74, 'x') + " abc",
       "aaa " + std::string(74, 'x'), "abc"},
      {"no blank to cut at: split inside the word", "<note>", std::string(100, 'y'),
       std::string(78, 'y'), std::string(22, 'y')},
      {"cut after preceding text", "Note: <note>", "aa " + x77, "Note: aa", x77},
      {"leading blanks of a value dropped", "ab<note>", "   cd", "abcd", ""},
      {"several blanks at a cut: only the last is dropped", "<note>", x70 + "  abcdefghij",
       x70 + " ", "abcdefghij"},
  };
  for (const auto& c : cases) {
    DrawWith({c.format + "}"}, MakeEntry("misc", "k", {{"note", c.value}}));
    // TextRow drops trailing blanks, so the raw cells are compared over the expected length first;
    // the trimmed row then shows that nothing follows it.
    EXPECT_EQ(Cells(3, 2, 78).substr(0, c.row3.size()), c.row3) << c.what;
    EXPECT_EQ(TextRow(3), c.row3.substr(0, c.row3.find_last_not_of(' ') + 1)) << c.what;
    EXPECT_EQ(TextRow(4), c.row4) << c.what;
  }
}

TEST_F(Renderer, WordOf78CharactersFillsExactlyOneLine) {
  const Entry entry = MakeEntry("misc", "k", {{"note", std::string(78, 'w')}});
  // Filling the last cell moves on to the start of row 4 without leaving an empty row, so Z stands
  // there and two lines are counted.
  EXPECT_EQ(DrawWith({"<note>Z}"}, entry), 2);
  EXPECT_EQ(TextRow(3), std::string(78, 'w'));
  EXPECT_EQ(TextRow(4), "Z");
}

TEST_F(Renderer, LiteralTextWrapsByCharacterAndKeepsBlanks) {
  // 75 letters, two blanks and the b fill the 78 cells. The same text as a field value would be
  // cut at the second blank, with "bcd" moved down whole.
  const std::string text = std::string(75, 'a') + "  bcd";
  DrawWith({text + "}"}, MakeEntry("misc", "k", {}));
  EXPECT_EQ(TextRow(3), std::string(75, 'a') + "  b");
  EXPECT_EQ(TextRow(4), "cd");
}

TEST_F(Renderer, LineBreaksCommentsAndEmptyLines) {
  const Entry entry = MakeEntry("misc", "k", {});
  // \cr{0} starts a new line only when the current one has text, so doubling it changes nothing,
  // while \cr{3} goes down three lines, from row 3 to row 6. A comment swallows the line end as
  // well, which joins A and B. A closing brace on a line of its own still counts as a line, which
  // makes "AB" two lines.
  const struct {
    std::vector<std::string> format;
    std::vector<std::string> rows;  // rows 3, 4, ...
    int lines;
  } cases[] = {
      {{"\\cr{0}A}"}, {"A", ""}, 1},
      {{"A\\cr{0}\\cr{0}B}"}, {"A", "B", ""}, 2},
      {{"A\\cr{3}B}"}, {"A", "", "", "B", ""}, 4},
      {{"A\\cr{}B}"}, {"A", "B"}, 2},
      {{"A;comment", "B", "}"}, {"AB", ""}, 2},
      {{"A", "", "B", "}"}, {"A", "", "B", ""}, 4},
  };
  for (const auto& c : cases) {
    // Leftovers of a longer drawing must not show through the blank rows.
    FillRect(3, 2, 22, 78, U'#', 0x07);
    EXPECT_EQ(DrawWith(c.format, entry), c.lines) << c.format[0];
    for (size_t i = 0; i < c.rows.size(); ++i)
      EXPECT_EQ(TextRow(3 + static_cast<int>(i)), c.rows[i]) << c.format[0] << " row " << 3 + i;
    // The bottom text row has to be blanked too, not just the rows next to the new text.
    EXPECT_EQ(TextRow(24), "") << c.format[0];
  }
}

TEST_F(Renderer, ScrollsFromTheFirstLineGiven) {
  std::vector<std::string> format;
  for (int i = 1; i <= 30; ++i) format.push_back("L" + std::to_string(i));
  format.push_back("}");
  const Entry entry = MakeEntry("misc", "k", {});
  // 30 labels and the line with the lone brace make 31, whatever line the drawing starts from. The
  // 22 text rows show L6 to L27.
  EXPECT_EQ(DrawWith(format, entry, 5), 31);
  EXPECT_EQ(TextRow(3), "L6");
  EXPECT_EQ(TextRow(24), "L27");
  EXPECT_EQ(GetCharAt(25, 2), Cp437(0xCD));  // the frame is never written over

  Draw(entry, macros, 20, false, false);
  EXPECT_EQ(TextRow(3), "L21");
  EXPECT_EQ(TextRow(13), "");
  EXPECT_EQ(TextRow(24), "");
}

TEST_F(Renderer, HighlightingAndNamedFields) {
  const Entry entry = MakeEntry("article", "k", {{"journal", "J"}, {"year", "1999"}});
  DrawWith({"a\\bf{b\\bf{c}d<journal>}e <<year>>}"}, entry);
  EXPECT_EQ(TextRow(3), "abcdJe Year: 1999");
  // The inner closing brace ends the highlighting although the outer \bf is still open, so d and
  // the journal value are back in the first colour. <<year>> puts the name "Year: " in the second
  // colour and the value in the first.
  const std::string attrs = "12211112222221111";  // first/second entry colour by cell
  for (size_t i = 0; i < attrs.size(); ++i) {
    const uint8_t want = Colour(attrs[i] == '1' ? kEntry1 : kEntry2);
    EXPECT_EQ(GetAttrAt(3, 2 + static_cast<int>(i)), want) << "cell " << i;
  }
}

TEST_F(Renderer, BranchesShowTheFirstConditionThatHolds) {
  // The full stop after the chain shows that drawing goes on behind it whichever branch was taken.
  // Types are compared without regard to case, so "Article" takes the first branch.
  Compile({"\\if{article}{A}\\elseif{book}{B}\\else{C}.}"});
  for (const auto& [type, shown] : {std::pair<const char*, const char*>{"article", "A."},
                                    {"book", "B."},
                                    {"misc", "C."},
                                    {"Article", "A."}}) {
    Draw(MakeEntry(type, "k", {}), macros, 0, false, false);
    EXPECT_EQ(TextRow(3), shown) << type;
  }
}

TEST_F(Renderer, FalseBranchSkippedWithEverythingNestedInIt) {
  // The skipped branch holds a plain group, a highlighted one and a whole inner chain. Its braces
  // have to be matched, or the inner \else{Z} would be taken for the outer one.
  Compile({"\\if{editor}{E{x}\\bf{y}\\if{author}{Y}\\else{Z}<author>}\\else{N<author>}W}"});
  const Entry entry = MakeEntry("misc", "k", {{"author", "Ann"}});
  Draw(entry, macros, 0, false, false, {}, spots);
  EXPECT_EQ(TextRow(3), "NAnnW");
  // A \bf inside skipped text must not switch the colour.
  EXPECT_EQ(GetAttrAt(3, 2), Colour(kEntry1));
  // The <author> in the skipped branch leaves no spot; the one recorded stands at column 3, after
  // the N.
  ASSERT_EQ(spots.count, 1);
  EXPECT_EQ(spots.spot[0].startCol, 3);
}

TEST_F(Renderer, NestedBranchesInATakenBranch) {
  // The square brackets show that the outer branch resumes after the inner chain. In the last case
  // an editor is present, but without an author the inner chain is passed over.
  Compile({"\\if{author}{[\\if{editor}{E}\\elseif{year}{Y}\\else{-}]}\\else{none}}"});
  const struct {
    Entry entry;
    const char* shown;
  } cases[] = {
      {MakeEntry("misc", "k", {{"author", "a"}, {"editor", "e"}, {"year", "1"}}), "[E]"},
      {MakeEntry("misc", "k", {{"author", "a"}, {"year", "1"}}), "[Y]"},
      {MakeEntry("misc", "k", {{"author", "a"}}), "[-]"},
      {MakeEntry("misc", "k", {{"editor", "e"}}), "none"},
  };
  for (const auto& c : cases) {
    Draw(c.entry, macros, 0, false, false);
    EXPECT_EQ(TextRow(3), c.shown);
  }
}

TEST_F(Renderer, FieldNamedLikeATypeIsTestedAsAField) {
  // Declared before compiling, so the name is already known as a field when the format is read.
  // From then on the type of the entry plays no part in the test.
  DeclareFields({"book"});
  Compile({"\\if{book}{F}\\else{T}}"});
  Draw(MakeEntry("book", "k", {}), macros, 0, false, false);
  EXPECT_EQ(TextRow(3), "T");
  Draw(MakeEntry("misc", "k", {{"book", "x"}}), macros, 0, false, false);
  EXPECT_EQ(TextRow(3), "F");
}

TEST_F(Renderer, FrameInBrowsingAndEditingColours) {
  const Entry entry = MakeEntry("misc", "k", {});
  Compile({"A}"});
  for (bool editing : {false, true}) {
    const uint8_t frame = Colour(editing ? kEntry3 : kEntry1);
    // The Q tells recolouring from redrawing: a corner that was drawn would replace it.
    PutChar(2, 1, U'Q', 0x07);
    Draw(entry, macros, 0, editing, false);
    EXPECT_EQ(GetCharAt(2, 2), Cp437(0xCD));
    EXPECT_EQ(GetAttrAt(25, 40), frame);
    EXPECT_EQ(GetCharAt(3, 1), Cp437(0xBA));
    EXPECT_EQ(GetCharAt(24, 80), Cp437(0xBA));
    EXPECT_EQ(GetAttrAt(24, 80), frame);
    EXPECT_EQ(GetCharAt(2, 1), U'Q');  // corners are not drawn without the mouse
    EXPECT_EQ(GetAttrAt(2, 1), frame);
    EXPECT_EQ(GetAttrAt(25, 80), frame);
    EXPECT_EQ(GetAttrAt(3, 2), Colour(kEntry1));  // the text keeps the entry colour
  }
}

TEST_F(Renderer, ArrowsOnlyWithTheMouseInUse) {
  Compile({"A}"});
  MouseInUse = true;
  Draw(MakeEntry("misc", "k", {}), macros, 0, false, false);
  // Joined in the order top left, top right, bottom left, bottom right: the up arrows belong to
  // the top line.
  EXPECT_EQ(Cells(2, 1, 1) + Cells(2, 80, 1) + Cells(25, 1, 1) + Cells(25, 80, 1), "▲▲▼▼");
}

TEST_F(Renderer, LabelCentredNumbersRightTypeAndFileOnTheBottom) {
  Compile({"A}"});
  BibFileTable files;
  files.currentName = "refs.bib";
  Entry entry = MakeEntry("Art icle", "Knuth84", {});
  entry.matchNumber = 3;
  entry.entryNumber = 12;
  Draw(entry, macros, 0, false, false, BibFileLabel(files));
  EXPECT_EQ(Cells(2, 37, 7), "Knuth84");  // 1 + (80 - 7) / 2
  EXPECT_EQ(GetAttrAt(2, 37), Colour(kEntry1));
  EXPECT_EQ(Cells(2, 76, 4), "═12═");  // ends two cells before the corner
  EXPECT_EQ(Cells(25, 3, 9), "refs.bib═");
  EXPECT_EQ(Cells(25, 72, 8), "article═");  // the type lower-cased, blanks removed

  // With both numbers on, the match number goes in front with one frame character between: 3 in
  // column 75, 12 in columns 77 and 78. The key keeps the entry colour, unlike the numbers.
  Draw(entry, macros, 0, true, true, BibFileLabel(files));
  EXPECT_EQ(Cells(2, 75, 5), "3═12═");
  EXPECT_EQ(GetAttrAt(2, 75), Colour(kEntry3));  // numbers in the frame colour
  EXPECT_EQ(GetAttrAt(2, 37), Colour(kEntry1));
  EXPECT_EQ(Cells(25, 3, 8), "════════");  // no file name while editing

  // A match number of 0 hides the entry number too, though entryNumber is still 12.
  entry.matchNumber = 0;
  Draw(entry, macros, 0, false, true);
  EXPECT_EQ(Cells(2, 70, 10), "══════════");  // no numbers without a current entry
}

// A key longer than the top line leaves room for the numbers: it is cut so
// that one frame character stays between it and them.
TEST_F(Renderer, LongKeyIsCutBeforeTheNumbers) {
  Compile({"A}"});
  // The run of e's covers places 7 to 76 of the key, so both cuts fall on an e: after 71
  // characters in front of "4567" and after 67 in front of "123═4567".
  const std::string key = "Gesetz" + std::string(70, 'e') + "rechtlicheVe";  // 88 characters
  Entry entry = MakeEntry("misc", key, {});
  entry.matchNumber = 123;
  entry.entryNumber = 4567;
  for (bool two : {false, true}) {
    Draw(entry, macros, 0, false, two);
    const std::string numbers = two ? "123═4567" : "4567";
    // This is the frame cell just before the numbers. For "4567" it is column 74: the digits stand
    // in 75 to 78 and the last letter of the key in 73. The text is decoded first because ═ is one
    // cell but several bytes.
    const int numbersCol = 78 - static_cast<int>(DecodeText(numbers).size());
    EXPECT_EQ(Cells(2, numbersCol - 1, static_cast<int>(DecodeText(numbers).size()) + 3),
              "e═" + numbers + "═")
        << Cells(2, 1, 80);
    EXPECT_EQ(Cells(2, 2, 7), "═Gesetz");  // a cut key starts at the left
  }
  entry.label = "short";
  Draw(entry, macros, 0, false, true);
  // 1 + (80 - 5) / 2 = 38, the same centring as without numbers.
  EXPECT_EQ(Cells(2, 38, 5), "short");  // a key that fits stays centred
}

TEST_F(Renderer, FileLabelCutAndMarked) {
  const std::string name40 = "/home/user/papers/" + std::string(18, 'a') + ".bib";
  ASSERT_EQ(name40.size(), 40u);
  // Up to 30 characters a name is shown whole; a longer one becomes ".." and its last 28, so 40
  // characters lose the first 12. The link mark takes precedence over the read-only mark. The name
  // with ä has 31 bytes but 30 characters and is not cut.
  const struct {
    std::string name;
    bool link, readOnly;
    std::string label;
  } cases[] = {
      {name40, false, false, ".." + name40.substr(12)},
      {std::string(30, 'b'), false, false, std::string(30, 'b')},
      {std::string(31, 'b'), false, false, ".." + std::string(28, 'b')},
      {"x.bib", true, true, "+x.bib"},
      {"x.bib", false, true, "*x.bib"},
      {"ä" + std::string(29, 'c'), false, false, "ä" + std::string(29, 'c')},
  };
  BibFileTable files;
  for (const auto& c : cases) {
    files.currentName = c.name;
    files.link = c.link;
    files.readOnly = c.readOnly;
    EXPECT_EQ(BibFileLabel(files), c.label) << c.name;
  }
  Compile({"A}"});
  files.currentName = name40;
  files.link = true;
  files.readOnly = false;
  Draw(MakeEntry("misc", "k", {}), macros, 0, false, false, BibFileLabel(files));
  // The mark comes on top of the 30 characters, so the label takes 31 cells and the frame goes on
  // in the next.
  EXPECT_EQ(Cells(25, 3, 32), "+.." + name40.substr(12) + "═");
}

TEST_F(Renderer, FieldSpotsRecordFirstAndLastCells) {
  const Entry entry = MakeEntry("misc", "k",
                                {{"author", "Ann"},
                                 {"note", std::string(78, 'n')},
                                 {"year", "1999"},
                                 {"pages", std::string(70, 'p') + " qqqqqqqqqq"}});
  DrawWith({"By <author>", "<note>", "<<year>>", "<pages>}"}, entry);
  ASSERT_EQ(spots.count, 4);
  // The numbers are first column and row, then last column and row. The 70 p's stand on row 7, and
  // the blank is dropped at the cut, so the ten q's end in column 11 of row 8. The spot of
  // <<year>> begins at its name, not at the value.
  const FieldSpot want[] = {
      {FieldNumber("author"), 5, 3, 7, 3},
      {FieldNumber("note"), 2, 4, 79, 4},  // ends exactly at the end of the line
      {FieldNumber("year"), 2, 6, 11, 6},  // "Year: 1999"; row 5 is the empty line after note
      {FieldNumber("pages"), 2, 7, 11, 8},
  };
  for (int i = 0; i < 4; ++i) {
    const FieldSpot& got = spots.spot[i];
    EXPECT_EQ(got.field, want[i].field) << i;
    EXPECT_EQ(got.startCol, want[i].startCol) << i;
    EXPECT_EQ(got.startRow, want[i].startRow) << i;
    EXPECT_EQ(got.endCol, want[i].endCol) << i;
    EXPECT_EQ(got.endRow, want[i].endRow) << i;
  }
}

TEST_F(Renderer, FieldSpotsKeepTheFirst50References) {
  const Entry entry = MakeEntry("misc", "k", {{"year", "1"}});
  std::vector<std::string> format(3, "");
  // i / 20 puts 20 references on each of the first two lines and 11 on the third. The value is one
  // cell wide, so index 49 stands in column 2 + 9 = 11.
  for (int i = 0; i < 51; ++i) format[i / 20] += "<year>";
  format.push_back("}");
  DrawWith(format, entry);
  ASSERT_EQ(spots.count, 50);
  // The 50th reference is the tenth of the third line.
  EXPECT_EQ(spots.spot[49].startRow, 5);
  EXPECT_EQ(spots.spot[49].startCol, 11);
  EXPECT_EQ(TextRow(5), std::string(11, '1'));  // the 51st is still drawn
}

TEST_F(Renderer, Utf8TextTakesOneCellPerCharacter) {
  std::string accented;
  // 77 characters are 154 bytes; a wrap that counted bytes would break this row early.
  for (int i = 0; i < 77; ++i) accented += "é";
  const Entry entry =
      MakeEntry("misc", "Müller2020", {{"author", "Jürgen Müller"}, {"note", accented + " abc"}});
  DrawWith({"<author> ok", "<note>}"}, entry);
  EXPECT_EQ(Cells(2, 36, 10), "Müller2020");  // 1 + (80 - 10) / 2
  EXPECT_EQ(TextRow(3), "Jürgen Müller ok");
  // The 13 characters of the name run from column 2 to 14, though they take 15 bytes.
  EXPECT_EQ(spots.spot[0].endCol, 14);
  EXPECT_EQ(TextRow(4), accented);
  EXPECT_EQ(TextRow(5), "abc");
}

TEST_F(Renderer, LongValuesDrawnWhole) {
  std::string value;
  // 120 words of 6 characters fill nine rows of 13 and leave three words and END for the tenth,
  // row 12.
  for (int i = 0; i < 120; ++i) value += "word" + std::to_string(i % 10) + " ";
  value += "END";
  DrawWith({"<note>}"}, MakeEntry("misc", "k", {{"note", value}}));
  std::string shown;
  for (int row = 3; row <= 24; ++row) shown += TextRow(row) + " ";
  EXPECT_NE(shown.find("word9 END"), std::string::npos);
  EXPECT_EQ(spots.spot[0].endRow, 12);  // 13 words of 6 characters fill each line
}

}  // namespace
}  // namespace kiplex
