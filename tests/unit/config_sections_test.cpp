/*
 * Checks the sections for registers, colours and menu formats by adding them to the minimal
 * configuration and loading it. Registers and format tables end up in config_, colours in the
 * table that Colour reads. Two steps come after a load and are called here by hand:
 * ApplyDisplayKind settles the colours for the final kind of display, and BuildFormatMenus makes
 * the menus from the format tables.
 */
#include "bib/fields.h"
#include "bib/registers.h"
#include "config/menu_formats.h"
#include "config_test_support.h"
#include "core/menus.h"
#include "tui/colours.h"

namespace kiplex {
namespace testing_config {
namespace {

using SectionsTest = ConfigTest;

TEST_F(SectionsTest, Registers) {
  const LoadResult r = LoadWith(
      "\\registers{\n"
      "A{Astrophysical Journal}\n"
      "  b{text with \\{braces\\}}\n"
      "a comment line without braces\n"
      "C{Some long\n"
      "\t  text continued}\n"
      "d{  padded}\n"
      "K{et al. }\n"
      "E{outer {inner} text} and what follows\n"
      "H{first \\{\n"
      "   second \\}}\n"
      "%{not a register key}\n"
      "7{seven}\n"
      "Z{}\n"
      "}\n");
  ASSERT_FALSE(r.exited) << r.out;
  EXPECT_EQ(config_.registers['A'], "Astrophysical Journal");
  EXPECT_EQ(config_.registers['B'], "text with \\{braces\\}");
  // The line end and the blanks that indent the next line shrink to a single blank.
  EXPECT_EQ(config_.registers['C'], "Some long text continued");
  EXPECT_EQ(config_.registers['D'], "padded");
  EXPECT_EQ(config_.registers['K'],
            "et al. ");  // blanks before the closing brace belong to the text
  // Inner braces are counted, so the text ends at the brace that matches the first one, and what
  // follows on the line is dropped.
  EXPECT_EQ(config_.registers['E'], "outer {inner} text");
  // Escaped braces are kept with their backslash but not counted: the count stays at one over both
  // lines until the last brace closes it.
  EXPECT_EQ(config_.registers['H'], "first \\{ second \\}");
  EXPECT_EQ(config_.registers['7'], "seven");
  EXPECT_EQ(config_.registers['Z'], "");
  // Letters and digits serve as keys, with small letters stored under the capital; a line that
  // starts with % is passed over.
  EXPECT_EQ(config_.registers['%'], "");
}

TEST_F(SectionsTest, ALongRegisterIsCutTo255CharactersNotLost) {
  const LoadResult r = LoadWith("\\registers{\nL{" + std::string(200, 'x') + "\n" +
                                std::string(100, 'y') + "}\n}\n");
  ASSERT_FALSE(r.exited) << r.out;
  // 200 x, one blank for the line break and 54 y make 255; the other 46 y are cut off.
  EXPECT_EQ(config_.registers['L'], std::string(200, 'x') + " " + std::string(54, 'y'));
}

TEST_F(SectionsTest, AnUnbalancedRegisterStops) {
  // Three braces are open after G, and the one meant to close the section can close no more than
  // one of them.
  const LoadResult r = LoadWith("\\registers{\nG{open {{\n}\n");
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.out, "\nConfiguration file error:\n   Register string G has unbalanced braces!\n");
}

TEST_F(SectionsTest, ColourLines) {
  const LoadResult r = LoadWith(
      "\\colours{\n"
      "% a comment\n"
      "topmenu{white on black}\n"
      "  Entry {black on cyan, blue on cyan, white on red}\n"
      "\tedit{yellow on blue, on}\n"
      "list{14,1, 0,3}\n"
      "menu{black on green}\n"
      "message{white on red, black on white, yellow on blue}\n"
      "dialog{red on lightgray, green on lightgray, blue on lightgray}\n"
      "pattern{purple on white, 30 on 1}\n"
      "nosuchrole{red on blue}\n"
      "}\n");
  ASSERT_FALSE(r.exited) << r.out;
  // A value is background * 16 + text: yellow on blue is 1 * 16 + 14 = 0x1E. Colours are taken in
  // pairs, and one without a partner changes nothing. For pattern, white and 30 form a pair, where
  // 30 counts as 14 and gives 0xEF, while the 1 is left alone and kPattern2 keeps 0x70. Setting
  // menu changes kMenuCopy as well.
  const struct {
    ColourIndex index;
    uint8_t value;
  } expected[] = {
      {kTopMenu1, 0x0F}, {kTopMenu2, 0x4F},
      {kTopMenu3, 0x4E},  // only the first changed
      {kEntry1, 0x30},   {kEntry2, 0x31},
      {kEntry3, 0x4F},   {kEdit1, 0x1E},
      {kEdit2, 0x6F},  // "on" skipped, one value left over
      {kList1, 0x1E},    {kList2, 0x30},
      {kList3, 0x0F},    {kMenu1, 0x20},
      {kMenuCopy, 0x20}, {kMessage1, 0x4F},
      {kMessage2, 0xF0}, {kDialog1, 0x74},
      {kDialog2, 0x72},  {kDialog3, 0x71},
      {kPattern1, 0xEF}, {kPattern2, 0x70},  // "purple" is no colour: white, 30, 1 remain
  };
  for (const auto& e : expected) EXPECT_EQ(Colour(e.index), e.value) << "index " << e.index;
  EXPECT_TRUE(ColourMode);
}

TEST_F(SectionsTest, DisplayKindLinesAndMonochromeOverConfiguredColours) {
  LoadResult r = LoadWith("\\colors{\nentry{black on cyan}\nmonochrome\n}\n");
  ASSERT_FALSE(r.exited) << r.out;
  EXPECT_FALSE(ColourMode);
  // The monochrome line switches the mode but does not touch the colours read so far; they are
  // replaced in ApplyDisplayKind.
  EXPECT_EQ(Colour(kEntry1), 0x30);
  ApplyDisplayKind(false);  // the final kind, as the command line's /mono leaves it
  EXPECT_EQ(Colour(kEntry1), Colour(kNormal));
  EXPECT_EQ(Colour(kEntry2), Colour(kBright));
  EXPECT_EQ(Colour(kEntry3), Colour(kReverse));
  EXPECT_EQ(Colour(kShadowSide), 0);

  SetRoleDefaults(false);
  r = LoadWith("\\colors{\ncolour\nentry{black on cyan}\n}\n");
  ASSERT_FALSE(r.exited) << r.out;
  EXPECT_TRUE(ColourMode);
  // For a colour display the configured values stay as they are, and the side shadow gets 2 in
  // place of 0.
  ApplyDisplayKind(true);
  EXPECT_EQ(Colour(kEntry1), 0x30);
  EXPECT_EQ(Colour(kShadowSide), 2);
}

TEST_F(SectionsTest, MenuFormatsAndTheirMenus) {
  const LoadResult r = LoadWith(
      "\\patternformats{\n"
      "  author+year \"Author and year\" Y\n"
      "entry_name+title{Key and title}\n"
      "Title\n"
      "title+author \"A pattern format title longer than the menu\" l\n"
      "\n"
      "}\n"
      "\\dumpformats{\n"
      "year \"Year\" }\n"
      "}\n");
  ASSERT_FALSE(r.exited) << r.out;
  ASSERT_EQ(config_.patternFormats.count, 4);
  const int author = FieldNumber("author"), title = FieldNumber("title"),
            year = FieldNumber("year");
  // A field number of 0 stands for entry_name. The key given at the end of a line is taken as
  // written, so 'Y' and 'l' keep their case.
  const struct {
    std::vector<int> fields;
    const char* title;
    char key;
  } expected[] = {{{author, year}, "Author and year", 'Y'},
                  {{0, title}, "Key and title", 'e'},
                  {{title}, "Title", 'T'},
                  {{title, author}, "A pattern format title longer than the menu", 'l'}};
  // The format table counts from 1 and the expected array from 0.
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(config_.patternFormats.format[i + 1].fields, expected[i].fields);
    EXPECT_EQ(config_.patternFormats.format[i + 1].title, expected[i].title);
    EXPECT_EQ(config_.patternFormats.format[i + 1].hotKey, expected[i].key);
  }
  ASSERT_EQ(config_.dumpFormats.count, 1);
  // The brace after "Year" is not taken as a hot key; the first letter of the title is used.
  EXPECT_EQ(config_.dumpFormats.format[1].hotKey, 'Y');

  Menus menus;
  BuildFormatMenus(menus, config_);
  const MenuRecord& p = menus.patternFormatMenu;
  // One fixed item stands before the four formats and three after them: 1 + 4 + 3 = 8.
  ASSERT_EQ(p.count, 8);
  EXPECT_EQ(p.hotKeys, "NYeTlSOQ");
  EXPECT_EQ(p.style, 3);
  EXPECT_EQ(p.selected, 1);
  EXPECT_EQ(p.items[1], "entry Name             ");
  // This menu is 23 characters wide: longer titles are cut in the menu, shorter ones are filled up
  // with blanks, while the format table keeps the full title.
  EXPECT_EQ(p.items[5], "A pattern format title ");
  EXPECT_EQ(p.items[6], "Same as last field     ");
  EXPECT_EQ(p.items[8], "Quit                   ");

  const MenuRecord& d = menus.dumpFormatMenu;
  // Here two fixed items come before the single format and two after it.
  ASSERT_EQ(d.count, 5);
  EXPECT_EQ(d.hotKeys, "FOYSQ");
  EXPECT_EQ(d.style, 2);
  EXPECT_EQ(d.items[1], "Full entries    ");  // the width of the longest item
  EXPECT_EQ(d.items[3], "Year            ");
  EXPECT_EQ(d.items[4], "Specified fields");
}

TEST_F(SectionsTest, TwelveFormatsAtMostAndSixteenMenuItems) {
  std::string lines = "\\dumpformats{\n";
  // One line more than the table takes; the thirteenth is dropped and the load goes on.
  for (int i = 1; i <= 13; ++i)
    lines += "title \"Format number " + std::to_string(i) + " with a long name\"\n";
  lines += "}\n";
  // Reuses the lines for the other section: what follows the first line break is the same text
  // without its header but with its closing brace.
  const LoadResult r = LoadWith(lines + "\\patternformats{\n" + lines.substr(lines.find('\n') + 1));
  ASSERT_FALSE(r.exited) << r.out;
  EXPECT_EQ(config_.dumpFormats.count, 12);
  EXPECT_EQ(config_.patternFormats.count, 12);
  Menus menus;
  BuildFormatMenus(menus, config_);
  // Both menus come to 16 items, by 2 + 12 + 2 here and 1 + 12 + 3 for the patterns. Item 14 is
  // therefore the twelfth format.
  ASSERT_EQ(menus.dumpFormatMenu.count, 16);
  EXPECT_EQ(menus.dumpFormatMenu.items[14], "Format number 12 with a long n");  // cut to 30
  EXPECT_EQ(menus.dumpFormatMenu.items[16], "Quit" + std::string(26, ' '));
  EXPECT_EQ(menus.patternFormatMenu.items[16], "Quit" + std::string(19, ' '));
  EXPECT_EQ(menus.patternFormatMenu.hotKeys, "N" + std::string(12, 'F') + "SOQ");
}

TEST_F(SectionsTest, FatalMenuFormatErrors) {
  struct Case {
    std::string text;
    const char* message;
  };
  // Names in menu formats are looked up as the line is read, so a field must be declared further
  // up in the file. In the last case an extra \fields section declares author alone, and title,
  // which comes later, is still unknown. Names are put in lower case first, as the message for
  // "Pages" shows.
  const Case cases[] = {
      {"\\parameters{\nversion=1.3b\n}\n\\patternformats{\nauthor \"A\" a\n}\n"
       "\\fields{\nauthor\n}\n\\entrytypes{\nmisc\n}\n\\showformat{\nx\n}\nend\n",
       "menu formats must appear AFTER \\fields!"},
      {std::string(kMinimal).insert(std::string(kMinimal).rfind("end"),
                                    "\\dumpformats{\nauthor+Pages \"AP\" a\n}\n"),
       "undeclared field \"pages\" in menu specification!"},
      {std::string(kMinimal).insert(std::string(kMinimal).find("\\fields"),
                                    "\\fields{\nauthor\n}\n\\dumpformats{\ntitle\n}\n"),
       "undeclared field \"title\" in menu specification!"},  // declared only later
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const LoadResult r = Load(c.text);
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, std::string("\nConfiguration file error:\n   ") + c.message + "\n");
  }
}

}  // namespace
}  // namespace testing_config
}  // namespace kiplex
