/*
 * Loads whole configuration texts and checks what they leave in the globals Fields, EntryTypes and
 * Params, in the colours and in config_. A LoadResult tells how a load ended: whether it asked to
 * exit, with which code, what it printed and which boxes it showed. How an error is reported
 * depends on how far the load has come: plain output before and during the first pass, a box on
 * the screen after it. The tests also cover loading twice into the same state and the
 * configuration file that comes with the program.
 */
#include "config/config_loader.h"

#include "bib/fields.h"
#include "bib/registers.h"
#include "config/menu_formats.h"
#include "config/parameters.h"
#include "config/showformat.h"
#include "config_test_support.h"
#include "files/io_error.h"
#include "tui/colours.h"

namespace kiplex {
namespace testing_config {
namespace {

using LoaderTest = ConfigTest;

// These four are joined with + into complete files. The order of the names in kFields matters, as
// the tests count on author being field 1 and title field 2.
const char kParameters[] = "\\parameters{\nversion = 1.3b\n}\n";
const char kFields[] = "\\fields{\nauthor\ntitle\n}\n";
const char kTypes[] = "\\entrytypes{\narticle{author, title}\n}\n";
const char kShow[] = "\\showformat{\n<<author>>\n}\n";

TEST_F(LoaderTest, FatalErrorsOfTheFirstPassGoToStandardOutput) {
  // Leaves out kParameters and with it the version line, which is enough to stop the load before a
  // box can be shown.
  const LoadResult r = Load(std::string(kFields) + kTypes + kShow + "end\n");
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(
      r.out,
      "\nConfiguration file error:\n    Missing version number in the configuration file! \n");
  EXPECT_TRUE(r.boxes.empty());
}

TEST_F(LoaderTest, FatalErrorsAfterTheFirstPassShowABoxThenShutDown) {
  struct Case {
    std::string text;
    const char* message;
  };
  // Each text starts with kParameters, because without a version the load would end earlier, in
  // the first pass. The first case has neither fields nor entry types and reports the fields, so
  // that check comes before the one for types.
  const Case cases[] = {
      {std::string(kParameters) + kShow + "end\n",
       " No fields defined in the configuration file! "},
      {std::string(kParameters) + kFields + kShow + "end\n",
       " No entry types defined in the configuration file! "},
      {std::string(kParameters) + kFields + kTypes + "end\n",
       " \"ShowFormat\" environment missing in .CFG file! "},
      // A header on the very last line is never recognised.
      {std::string(kParameters) + kFields + kTypes + "\\showformat{<<author>>}",
       " \"ShowFormat\" environment missing in .CFG file! "},
      {std::string(kParameters) + kShow + "\\fields{\n",
       " No fields defined in the configuration file! "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const LoadResult r = Load(c.text);
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.BoxShowed(c.message));
    EXPECT_FALSE(ScreenTaken());  // shut down after the box
    EXPECT_EQ(stage_, StartStage::kConfigured);
  }
}

TEST_F(LoaderTest, FatalErrorBeforeTheFileIsOpenedIsOneLine) {
  // No load has begun here, so the message is printed without the "Configuration file error:"
  // heading that errors inside the file get.
  const LoadResult r = Run([] { FatalConfigError("Can't find a configuration file!"); });
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "\nCan't find a configuration file!\n");
}

TEST_F(LoaderTest, AnUnreadableFileEndsThroughTheRunTimeErrorReporter) {
  const std::string missing = (dir_ / "missing.cfg").string();
  try {
    // Called directly and not through Load, as the end comes as a RuntimeErrorExit that carries
    // the error number. The stage must not move on when the file cannot be opened.
    LoadConfiguration(missing, false, false, TheUserReporter(), stage_, config_);
    ADD_FAILURE() << "the load went on";
  } catch (const RuntimeErrorExit& e) {
    EXPECT_EQ(e.err, 2);
  }
  EXPECT_EQ(stage_, StartStage::kBeforeConfiguration);
}

TEST_F(LoaderTest, FileLayouts) {
  struct Case {
    const char* what;
    std::string text;
  };
  // Every layout must give the same two fields and one entry type, so text that is read by mistake
  // shows up in the counts. The field "bogus" inside the section without a keyword would make
  // Fields.count 3, and the version 9 inside \notes would clash with the real one. The last case
  // puts ShowFormat first, which shows that it need not follow the sections it depends on.
  const Case cases[] = {
      {"sections back to back, each kind after each",
       std::string("\\fields{\nauthor\ntitle\n}\n\\entrytypes{\n") +
           "article{author}\n}\n\\parameters{\nversion=1.3b\n}\n\\registers{\nA{x}\n}\n"
           "\\colors{\nentry{black on cyan}\n}\n\\patternformats{\nauthor\n}\n"
           "\\dumpformats{\ntitle\n}\n\\showformat{\n<<author>>\n}\nend\n"},
      {"free text between sections and a header written with blanks",
       std::string("Kiplex configuration\n\n") + kParameters + "some notes {with braces}\n" +
           " \\ F ields { \nauthor\ntitle\n}\n" + kTypes + kShow + "end\n"},
      {"headers indented with tabs, in both passes",
       std::string(kParameters) + "\t\\fields{\nauthor\ntitle\n}\n" + kTypes +
           "\t\\ShowFormat{\n<<author>>\n}\nend\n"},
      {"unknown sections are skipped whole", std::string(kParameters) + kFields + kTypes +
                                                 "\\notes{\n\\parameters{\nversion = 9\n}\n}\n" +
                                                 kShow + "end\n"},
      {"lines end in CR LF",
       "\\parameters{\r\nversion = 1.3b\r\n}\r\n\\fields{\r\nauthor\r\ntitle\r\n}\r\n"
       "\\entrytypes{\r\narticle{author, "
       "title}\r\n}\r\n\\showformat{\r\n<<author>>\r\n}\r\nend\r\n"},
      {"a ShowFormat with an escaped brace does not swallow what follows",
       std::string(kParameters) + kFields + kTypes + "\\showformat{\n\\{ <<author>>\n}\n" +
           "\\colours{\nentry{black on cyan}\n}\nend\n"},
      {"escaped braces of registers are not counted by the second pass",
       std::string(kParameters) + kFields + kTypes + "\\registers{\nA{\\{}\n}\n" + kShow + "end\n"},
      {"a header without a keyword skips its section like an unknown one",
       std::string(kParameters) + "\\{ notes\n\\fields{\nbogus\n}\n}\n" + kFields + kTypes + kShow +
           "end\n"},
      {"a brace in a ShowFormat comment does not swallow what follows",
       std::string("\\showformat{\n<<author>> ; one { too many\n}\n") + kParameters + kFields +
           kTypes + "end\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LoadResult r = Load(c.text);
    ASSERT_FALSE(r.exited) << r.out;
    EXPECT_EQ(Fields.count, 2);
    EXPECT_EQ(FieldNumber("title"), 2);
    EXPECT_EQ(EntryTypes.count, 1);
    EXPECT_TRUE(config_.showFormat.compiled);
  }
  // What the back-to-back file and the two files with escaped braces set.
  Load(cases[0].text);
  EXPECT_EQ(config_.registers['A'], "x");
  // The background is the upper hex digit and the text colour the lower one: cyan is 3 and black
  // is 0, so black on cyan is 0x30.
  EXPECT_EQ(Colour(kEntry1), 0x30);
  EXPECT_EQ(config_.patternFormats.count, 1);
  EXPECT_EQ(config_.dumpFormats.count, 1);
  // The colours stand after the ShowFormat in this text. Had its \{ been counted as an opening
  // brace, the section would have run on over them and entry would not be 0x30. The indexes 5 and
  // 6 follow the order of the table, so a layout added before them must change them too.
  Load(cases[5].text);
  EXPECT_EQ(Colour(kEntry1), 0x30);
  Load(cases[6].text);
  EXPECT_EQ(config_.registers['A'], "\\{");
}

// The one rule for tabs: a tab counts as a blank in every section, as it
// does between them.
TEST_F(LoaderTest, TabsCountAsBlanksEverywhere) {
  const LoadResult r = Load(
      "\t\\parameters{\n\tversion\t=\t1.3b\n\tcheckduplicate\t= no\n"
      "\toverview = author,\ttitle\n}\n"
      "\\fields{\n\tauthor\n\ttitle\t{cap}\n}\n"
      "\\entrytypes{\n\tarticle{author,\ttitle}\n}\n"
      "\\registers{\n\tA{one\ttwo}\n}\n"
      "\\colours{\n\tentry{black\ton\tcyan}\n}\n"
      "\\showformat{\n\t<<author>>\n}\nend\n");
  ASSERT_FALSE(r.exited) << r.out;
  EXPECT_FALSE(Params.checkDuplicate);
  // The overview line stands before \fields in this file and both names are still found, so the
  // names are not lost for being declared later.
  EXPECT_EQ(Params.overviewCount, 2);
  ASSERT_EQ(Fields.count, 2);
  // Declarations and entry types are numbered from 1, while the field list inside a type is a
  // vector that starts at 0.
  EXPECT_EQ(Fields.decl[1].name, "author");
  EXPECT_EQ(Fields.decl[2].name, "title");
  EXPECT_TRUE(Fields.decl[2].cap);
  EXPECT_EQ(EntryTypes.type[1].fields, (std::vector<int>{1, 2}));
  EXPECT_EQ(config_.registers['A'], "one two");
  EXPECT_EQ(Colour(kEntry1), 0x30);
}

TEST_F(LoaderTest, LongLinesAreCutTo255Characters) {
  // "title" and 250 blanks make exactly 255 characters, so "cut" begins at the 256th and must be
  // gone. What is left is the name followed by blanks, which are dropped.
  const std::string longLine = "title" + std::string(250, ' ') + "cut";
  const LoadResult r = Load(std::string(kParameters) + "\\fields{\nauthor\n" + longLine + "\n}\n" +
                            "\\entrytypes{\narticle{author, title}\n}\n" + kShow + "end\n");
  ASSERT_FALSE(r.exited) << r.out;
  EXPECT_EQ(Fields.decl[2].name, "title");
}

TEST_F(LoaderTest, ASecondLoadStartsFromTheDefaults) {
  ASSERT_FALSE(LoadWith("\\parameters{\nstickylist = yes\n}\n\\registers{\nQ{q}\n}\n"
                        "\\fields{\nextra\n}\n\\dumpformats{\nextra\n}\n")
                   .exited);
  // The minimal file declares three fields, and a further \fields section adds to them, which
  // makes four. The plain load below must come back to three, along with the default flag, an
  // empty register and no dump formats.
  EXPECT_EQ(Fields.count, 4);
  ASSERT_FALSE(Load(kMinimal).exited);
  EXPECT_FALSE(Params.stickyList);
  EXPECT_EQ(config_.registers['Q'], "");
  EXPECT_EQ(Fields.count, 3);
  EXPECT_EQ(config_.dumpFormats.count, 0);
}

TEST_F(LoaderTest, TheShippedConfigurationIsAccepted) {
  // Built from __FILE__ and not from the working directory alone, so the path the compiler was
  // given must still lead to the sources when the test runs.
  const std::filesystem::path shipped =
      std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "cfg" / "kiplex.cfg";
  const LoadResult r = Run([&] {
    LoadConfiguration(shipped.string(), false, false, TheUserReporter(), stage_, config_);
  });
  ASSERT_FALSE(r.exited) << r.out;
  EXPECT_TRUE(r.boxes.empty());
  // Every field of standard BibTeX, and those of biblatex and the export
  // tools that fit beside them in the table of 36.
  EXPECT_EQ(Fields.count, 36);
  // The list holds 36 different names. Together with the count above, this means that the file
  // declares these fields and no others; a field added to the file needs a change in both places.
  for (const char* name :
       {"address",  "annote",   "author",       "booktitle",    "chapter",      "crossref",
        "edition",  "editor",   "howpublished", "institution",  "journal",      "key",
        "month",    "note",     "number",       "organization", "pages",        "publisher",
        "school",   "series",   "title",        "type",         "volume",       "year",
        "doi",      "url",      "urldate",      "eprint",       "isbn",         "issn",
        "keywords", "abstract", "language",     "file",         "journaltitle", "date"})
    EXPECT_NE(FieldNumber(name), 0) << name;
  EXPECT_TRUE(Fields.decl[FieldNumber("title")].cap);
  for (const char* name : {"year", "volume", "number"})
    EXPECT_TRUE(Fields.decl[FieldNumber(name)].num) << name;
  // Every type of standard BibTeX, biblatex's main ones, and those the
  // export tools write.
  EXPECT_EQ(EntryTypes.count, 36);
  for (const char* type :
       {"article",      "book",          "booklet",    "conference",    "inbook",
        "incollection", "inproceedings", "manual",     "mastersthesis", "misc",
        "phdthesis",    "proceedings",   "techreport", "unpublished",   "online",
        "electronic",   "report",        "thesis",     "collection",    "mvbook",
        "bookinbook",   "mvcollection",  "periodical", "reference",     "inreference",
        "dataset",      "software",      "patent",     "standard",      "video",
        "image",        "audio",         "artwork",    "legislation",   "jurisdiction",
        "letter"})
    EXPECT_NE(EntryTypeNumber(type), 0) << type;
  // A reference into the global table, so it describes this load and must be used before another
  // one fills the table again.
  const EntryType& article = EntryTypes.type[EntryTypeNumber("article")];
  EXPECT_EQ(article.fields[0], FieldNumber("author"));
  EXPECT_EQ(Params.auxDir, "[bibdir]");
  EXPECT_GT(config_.patternFormats.count, 0);
  EXPECT_GT(config_.dumpFormats.count, 0);
  // The menus mark a hot key where it stands in the item's text; a key that
  // is not there would mark another item's letter.
  for (const MenuFormatTable* table : {&config_.patternFormats, &config_.dumpFormats})
    for (int i = 1; i <= table->count; ++i)
      EXPECT_NE(table->format[i].title.find(table->format[i].hotKey), std::string::npos)
          << table->format[i].title;
  EXPECT_TRUE(config_.showFormat.compiled);
}

// Reset loads the file again into the same Config: the second file's
// ShowFormat is compiled, not the first one's kept.
TEST_F(LoaderTest, ALoadAgainCompilesTheNewShowFormat) {
  const std::string head = std::string(kParameters) + kFields + kTypes;
  ASSERT_FALSE(Load(head + "\\showformat{\n<<author>>\n}\nend\n").exited);
  ASSERT_FALSE(Load(head + "\\showformat{\n<<title>>\n}\nend\n").exited);
  // Title is field 2, so <<title>> compiles to a named value with the operand 2 and the end of the
  // line. Code kept from the first load would hold 1 there, and code added to it would be longer.
  const std::vector<uint16_t> title = {kShowNamedValue, 2, kShowLineEnd};
  EXPECT_EQ(config_.showFormat.code, title);
}

TEST_F(LoaderTest, TheShippedColoursReadWellOnSixteenColourTerminals) {
  const std::filesystem::path shipped =
      std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "cfg" / "kiplex.cfg";
  ASSERT_FALSE(Run([&] {
                 LoadConfiguration(shipped.string(), false, false, TheUserReporter(), stage_,
                                   config_);
               }).exited);
  // Brown, green and cyan backgrounds are light shades on such terminals:
  // they carry dark text only. A bright background would blink.
  for (int index = kTopMenu2; index <= kPattern3; ++index) {
    // The lower four bits are the text colour and the rest is the background: 0x4F gives text 15
    // on background 4.
    const int foreground = Colour(static_cast<ColourIndex>(index)) & 0x0F;
    const int background = Colour(static_cast<ColourIndex>(index)) >> 4;
    SCOPED_TRACE(index);
    EXPECT_LT(background, 8);
    EXPECT_NE(foreground, background);
    // Light grey, 7, is treated as a light background too. As a text colour it is refused although
    // it is below 8, so 0 to 6 remain, less the background's own number, which the check above
    // rules out.
    if (background == 2 || background == 3 || background == 6 || background == 7) {
      EXPECT_TRUE(foreground < 8 && foreground != 7) << "light text on a light background";
    }
  }
}

}  // namespace
}  // namespace testing_config
}  // namespace kiplex
