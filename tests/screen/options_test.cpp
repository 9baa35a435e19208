// The Options dialog in the whole program (Misc, Options): the eleven rows and
// their texts, Space on each row, the two list inputs, accepting and
// cancelling by key and by mouse, and what an accepted AuxDir changes.
#include <gtest/gtest.h>

#include "config/parameters.h"
#include "session.h"
#include "store/aux_file.h"
#include "tui/colours.h"

namespace kiplex {
namespace {

const char kBib[] = "@book{a,\n  title = {A}\n}\n";

std::string Config(const std::string& parameters) {
  // The given parameter lines go inside the \parameters block, after the version and auxdir lines;
  // the other blocks are the same for every caller.
  return "\\parameters{\nversion = 1.3b\nauxdir = [bibdir]\n" + parameters +
         "\n}\n\\fields{\ntitle\n}\n\\entrytypes{\nbook{title}\n}\n\\showformat{\n<<title>>\n}"
         "\nend\n";
}

SessionOptions WithConfig(const std::string& parameters) {
  SessionOptions o = OnFile(kBib);
  o.config = Config(parameters);
  return o;
}

// The value shown on row i (1..11) of the form, 49 cells from column 26.
std::string Value(const ScreenSession& s, int i) { return Cells(s, 2 * i + 2, 26, 49); }

// The text as a value column shows it: cut or filled out to 49 cells.
std::string Padded(std::string text, size_t width = 49) {
  text.resize(width, ' ');
  return text;
}

TEST(OptionsDialog, ShowsTheRowsAndMovesTheSelectionRoundTheForm) {
  ScreenSession s(OnFile(kBib));
  s.Type("MO");
  EXPECT_NE(s.Row(2).find("Options"), std::string::npos) << s.Screen();
  // The labels end at column 24; "AlwaysReadFields:", the longest, starts at 8.
  EXPECT_EQ(Cells(s, 4, 20, 5), "Swap:");
  EXPECT_EQ(Cells(s, 10, 8, 17), "AlwaysReadFields:");
  EXPECT_EQ(Cells(s, 20, 16, 9), "TexInput:");
  EXPECT_EQ(Value(s, 2), Padded("Automatically capitalize specified fields"));
  EXPECT_EQ(Value(s, 3), Padded("Check for duplicate entry names"));
  EXPECT_EQ(Value(s, 4), Padded("Read whole entries only when necessary"));
  EXPECT_EQ(Value(s, 5), Padded("Start entry lists from first entry"));
  EXPECT_EQ(Value(s, 6), Padded("Add multiple entries at a time"));
  EXPECT_EQ(Value(s, 7), Padded("{Delimit fields with curly braces}"));
  EXPECT_EQ(Value(s, 8), Padded("[bibdir]"));
  EXPECT_EQ(Cells(s, 22, 14, 11), "KeepLayout:");
  EXPECT_EQ(Value(s, 10), Padded("Keep each entry's own layout when saving"));
  EXPECT_EQ(Cells(s, 24, 15, 10), "DecodeTex:");
  EXPECT_EQ(Value(s, 11), Padded("Show LaTeX as the letters it makes"));

  auto selected = [&](int i) { return s.AttrAt(2 * i + 2, 23) == Colour(kDialog2); };
  EXPECT_TRUE(selected(1));
  EXPECT_FALSE(selected(2));
  EXPECT_EQ(s.AttrAt(6, 10), Colour(kDialog3));
  s.Type("<down>");
  EXPECT_TRUE(selected(2));
  EXPECT_FALSE(selected(1));
  s.Type("<up><up>");
  EXPECT_TRUE(selected(11));
  s.Type("<down>");
  EXPECT_TRUE(selected(1));
}

TEST(OptionsDialog, SpaceNegatesEachOptionAndEnterKeepsTheChanges) {
  ScreenSession s(OnFile(kBib));
  s.Type("MO");
  for (int i = 2; i <= 7; ++i) s.Type("<down> ");
  // The shorter alternatives overwrite the longer ones with their blanks.
  EXPECT_EQ(Value(s, 2), Padded("Leave fields as they are"));
  EXPECT_EQ(Value(s, 3), Padded("Don't check for duplicate entry names"));
  EXPECT_EQ(Value(s, 4), Padded("Always read the whole entry"));
  EXPECT_EQ(Value(s, 5), Padded("Start entry lists from current entry"));
  EXPECT_EQ(Value(s, 6), Padded("Add entries one at a time"));
  EXPECT_EQ(Value(s, 7), Padded("\"Delimit fields with double quotes\""));
  // Nothing changes before the form is accepted.
  EXPECT_TRUE(Params.autoCapitalize);
  EXPECT_TRUE(Params.fieldDelimiterBraces);
  s.Type("<enter>");
  EXPECT_FALSE(OnScreen(s, "Options")) << s.Screen();
  EXPECT_FALSE(Params.autoCapitalize);
  EXPECT_FALSE(Params.checkDuplicate);
  EXPECT_TRUE(Params.alwaysReadFields);
  EXPECT_TRUE(Params.stickyList);
  EXPECT_FALSE(Params.addMultiple);
  EXPECT_FALSE(Params.fieldDelimiterBraces);
  s.Type("MO");
  EXPECT_EQ(Value(s, 7), Padded("\"Delimit fields with double quotes\""));
  s.Type("<down><down><down><down><down><down> ");
  EXPECT_EQ(Value(s, 7), Padded("{Delimit fields with curly braces}"));
}

TEST(OptionsDialog, EscLeavesEverySettingAsItWasIncludingEditedLists) {
  SessionOptions o = OnFile(kBib);
  o.files["lib/keep.bib"] = "";
  ScreenSession s(o);
  const Parameters before = Params;
  const std::string aux = s.ProgramStore().auxFileName;
  s.Type("MO<down> <down><down><down><down><down> ");
  s.Type("<down> <esc>lib<enter>");
  EXPECT_EQ(Value(s, 8), Padded(s.Dir().string() + "/lib/"));
  s.Type("<down> <esc>lib;.<enter>");
  EXPECT_EQ(Value(s, 9), Padded(s.Dir().string() + "/lib/;" + s.Dir().string() + "/"));
  s.Type("<esc>");
  EXPECT_EQ(Params.autoCapitalize, before.autoCapitalize);
  EXPECT_EQ(Params.fieldDelimiterBraces, before.fieldDelimiterBraces);
  EXPECT_EQ(Params.auxDir, before.auxDir);
  EXPECT_EQ(Params.texInputs, before.texInputs);
  EXPECT_EQ(s.ProgramStore().auxFileName, aux);
  s.Type("MO");
  EXPECT_EQ(Value(s, 2), Padded("Automatically capitalize specified fields"));
  EXPECT_EQ(Value(s, 8), Padded("[bibdir]"));
}

TEST(OptionsDialog, AnAcceptedAuxDirChoosesTheAuxFileAgainAndAnEmptyOneDisablesEditing) {
  SessionOptions o = OnFile(kBib);
  o.files["lib/keep.bib"] = "";
  ScreenSession s(o);
  s.Type("MO<down><down><down><down><down><down><down> <esc>lib<enter><enter>");
  EXPECT_EQ(Params.auxDir, s.Dir().string() + "/lib/");
  EXPECT_EQ(s.ProgramStore().auxFileName.rfind(s.Dir().string() + "/lib/", 0), 0u)
      << s.ProgramStore().auxFileName;

  s.Type("MO<down><down><down><down><down><down><down> <esc><enter><enter>");
  EXPECT_EQ(s.ProgramStore().auxFileName, "");
  s.Type("MO");
  EXPECT_EQ(Value(s, 8), Padded("Empty - file editing disabled"));
  s.Type("<esc><enter>EE");
  EXPECT_TRUE(OnScreen(s, " No valid aux file defined - EDIT disabled! ")) << s.Screen();
}

TEST(OptionsDialog, SwapSwitchesOnlyWhenTheConfigurationSwaps) {
  struct Case {
    std::string line, shown, afterSpace;
    bool option;
  } cases[] = {
      {"swap = xms, ems", "xms/ems/disk", "off", false},
      {"swap = on", "xms/ems/ext/disk", "off", false},
      {"swap = off", "off", "off", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ScreenSession s(WithConfig(c.line));
    s.Type("MO");
    EXPECT_EQ(Value(s, 1), Padded(c.shown));
    s.Type(" ");
    EXPECT_EQ(Value(s, 1), Padded(c.afterSpace));
    s.Type("<enter>");
    EXPECT_EQ(Params.swapOption, c.option);
    s.Type("MO ");
    EXPECT_EQ(Value(s, 1), Padded(c.shown));
  }
}

TEST(OptionsDialog, ClicksSelectAndActOnRowsAndTheFrameButtonsLeave) {
  ScreenSession s(OnFile(kBib));
  s.Type("MO");
  s.Click(8, 40);  // on the value of CheckDuplicate: selected and switched
  EXPECT_EQ(s.AttrAt(8, 23), Colour(kDialog2));
  EXPECT_EQ(Value(s, 3), Padded("Don't check for duplicate entry names"));
  s.Click(10, 12);  // on a label: selected only
  EXPECT_EQ(s.AttrAt(10, 23), Colour(kDialog2));
  EXPECT_EQ(Value(s, 4), Padded("Read whole entries only when necessary"));
  ASSERT_EQ(Cells(s, 25, 70, 4), "[ok]");
  s.Click(25, 72);
  EXPECT_FALSE(OnScreen(s, "Options")) << s.Screen();
  EXPECT_FALSE(Params.checkDuplicate);

  s.Type("MO");
  s.Click(8, 40);
  s.Click(2, 9);  // the close button
  EXPECT_FALSE(OnScreen(s, "Options")) << s.Screen();
  EXPECT_FALSE(Params.checkDuplicate);
}

// The shipped configuration keeps each entry's layout and shows LaTeX
// decoded; the last two rows turn each off when the form is accepted, and
// the entry is shown again as the setting says.
TEST(OptionsDialog, TheLastRowsSwitchKeepLayoutAndDecodeTex) {
  struct Case {
    std::string keys;
    int row;
    std::string shown;
    bool Parameters::*setting;
  } cases[] = {
      {"<up><up> ", 10, "Write saved entries in the standard layout", &Parameters::keepLayout},
      {"<up> ", 11, "Show values as the file spells them", &Parameters::decodeTex},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    ScreenSession s(OnFile("@book{a,\n  title = {G{\\'o}mez}\n}\n"));
    s.Type("N");
    EXPECT_TRUE(OnScreen(s, "Gómez")) << s.Screen();
    s.Type("MO");
    EXPECT_TRUE(Params.*c.setting);
    s.Type(c.keys);
    EXPECT_EQ(Value(s, c.row), Padded(c.shown));
    EXPECT_TRUE(Params.*c.setting);
    s.Type("<enter>");
    EXPECT_FALSE(Params.*c.setting);
    EXPECT_EQ(OnScreen(s, "G{\\'o}mez"), c.setting == &Parameters::decodeTex) << s.Screen();
  }
  // A click on the last row's value switches it too.
  ScreenSession s(OnFile(kBib));
  s.Type("MO");
  s.Click(24, 40);
  EXPECT_EQ(Value(s, 11), Padded("Show values as the file spells them"));
}

}  // namespace
}  // namespace kiplex
