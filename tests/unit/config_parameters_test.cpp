/*
 * Puts lines of a \parameters section through a complete load and looks at the global Params
 * afterwards. Most cases sit in one table that pairs the lines with a check to run after the load.
 * The other tests deal with what happens between sections, with settings that the command line has
 * already made, and with values that are reported or end the load. Params holds the result of the
 * latest load, so each check has to run before the next one.
 */
#include "bib/fields.h"
#include "config/parameters.h"
#include "config_test_support.h"

namespace kiplex {
namespace testing_config {
namespace {

class ParametersTest : public ConfigTest {
 protected:
  // Loads the minimal configuration with a second parameters section.
  LoadResult LoadParameters(const std::string& lines) {
    return LoadWith("\\parameters{\n" + lines + "\n}\n");
  }
};

// The check takes no arguments and reads Params when it is called, not when the table is built, so
// one table can hold checks of quite different settings.
struct ParameterCase {
  const char* lines;
  std::function<void()> check;
};

TEST_F(ParametersTest, ValuesAndFlags) {
  // Some rules show only when cases are compared. The editfields lines add up: required gives 1,
  // and with optional it is 3, on one line or on two. In auxdir, "/tmp" first gets its closing
  // slash and is then the same as "/tmp/", so one of them is dropped; a name in brackets is put in
  // lower case and gets no slash. An empty swapdir becomes ".".
  const ParameterCase cases[] = {
      {"checkduplicate = none", [] { EXPECT_TRUE(Params.checkDuplicate); }},  // "none" holds "on"
      {"checkduplicate = 0", [] { EXPECT_FALSE(Params.checkDuplicate); }},
      {"CheckDuplicate=No", [] { EXPECT_FALSE(Params.checkDuplicate); }},
      {"autocapitalize{off}", [] { EXPECT_FALSE(Params.autoCapitalize); }},
      {"alwaysreadfields = yes", [] { EXPECT_TRUE(Params.alwaysReadFields); }},
      {"addmultiple = no", [] { EXPECT_FALSE(Params.addMultiple); }},
      {"stickylist = on", [] { EXPECT_TRUE(Params.stickyList); }},
      {"alltypes = yes", [] { EXPECT_TRUE(Params.allTypes); }},
      {"alltypes = no", [] { EXPECT_FALSE(Params.allTypes); }},
      {"fielddelimit = {}", [] { EXPECT_FALSE(Params.fieldDelimiterBraces); }},
      {"fielddelimit = quotes", [] { EXPECT_FALSE(Params.fieldDelimiterBraces); }},
      {"fielddelimit = braces", [] { EXPECT_TRUE(Params.fieldDelimiterBraces); }},
      {"mouse = off", [] { EXPECT_FALSE(Params.mouse); }},
      {"mouse = yes, hmousecursor 6-7",
       [] {
         // A range needs both ends: the next case gives the 6 alone, and mouseCursorGiven stays
         // false.
         EXPECT_TRUE(Params.mouse);
         EXPECT_TRUE(Params.mouseCursorGiven);
         EXPECT_EQ(Params.mouseCursorFirst, 6);
         EXPECT_EQ(Params.mouseCursorLast, 7);
       }},
      {"mouse = hmousecursor 6", [] { EXPECT_FALSE(Params.mouseCursorGiven); }},
      {"desqview = nomouse, noshell; hmousecursor6to7",
       [] {
         // Commas and semicolons both separate the options here, and the two numbers may be joined
         // by a word such as "to".
         EXPECT_TRUE(Params.mtNoMouse);
         EXPECT_FALSE(Params.mtNoEms);
         EXPECT_FALSE(Params.shellAllowed);
         EXPECT_EQ(Params.mtCursorFirst, 6);
         EXPECT_EQ(Params.mtCursorLast, 7);
       }},
      {"desqview = noems;noxms, hmousecursor6..x",
       [] {
         // The second number cannot be read, so both ends become -1 and the 6 is not kept.
         EXPECT_TRUE(Params.mtNoEms);
         EXPECT_TRUE(Params.mtNoXms);
         EXPECT_EQ(Params.mtCursorFirst, -1);
         EXPECT_EQ(Params.mtCursorLast, -1);
       }},
      {"defaultextention = BibTeX", [] { EXPECT_EQ(Params.defaultExtension, ".Bib"); }},
      {"defaultextention = .txt", [] { EXPECT_EQ(Params.defaultExtension, ".txt"); }},
      {"freediskrequired = 1m",
       [] {
         // 1m is 1024 * 1024 = 1048576. A single size sets the minimum and the list requirement
         // alike, but not the margin.
         EXPECT_EQ(Params.freeDiskMinimum, 1048576);
         EXPECT_EQ(Params.freeListRequired, 1048576);
         EXPECT_EQ(Params.freeDiskMargin, 4096);
       }},
      {"freediskrequired = 30k, [bibsize]+8k, 10k",
       [] {
         // The order is minimum, margin, list: 30 * 1024 = 30720, 8 * 1024 = 8192 and 10 * 1024 =
         // 10240. The margin is what follows "[bibsize]+".
         EXPECT_EQ(Params.freeDiskMinimum, 30720);
         EXPECT_EQ(Params.freeDiskMargin, 8192);
         EXPECT_EQ(Params.freeListRequired, 10240);
       }},
      {"freediskrequired = x, 100",
       [] {  // a bad size keeps its place in the order
         // The "x" leaves the minimum at 20480, and 100 still goes to the margin as the second
         // value. The next case, 5000m, would be 5242880000 bytes and leaves 20480 as well.
         EXPECT_EQ(Params.freeDiskMinimum, 20480);
         EXPECT_EQ(Params.freeDiskMargin, 100);
       }},
      {"freediskrequired = 5000m", [] { EXPECT_EQ(Params.freeDiskMinimum, 20480); }},
      {"swap = no", [] { EXPECT_FALSE(Params.swapping); }},
      {"swap = ems, xms",
       [] {
         EXPECT_TRUE(Params.swapping);
         EXPECT_EQ(Params.swapKinds, 3);
       }},
      {"swap = yes", [] { EXPECT_EQ(Params.swapKinds, 255); }},
      {"editfields = required", [] { EXPECT_EQ(Params.editFieldMode, 1); }},
      {"editfields = required, optional", [] { EXPECT_EQ(Params.editFieldMode, 3); }},
      {"editfields = optional\neditfields = required", [] { EXPECT_EQ(Params.editFieldMode, 3); }},
      {"editfields = all", [] { EXPECT_EQ(Params.editFieldMode, 4); }},
      {"overview = author, nosuchfield, title",
       [] {
         // An undeclared name is passed over without an error and leaves no gap, so title takes
         // index 1.
         ASSERT_EQ(Params.overviewCount, 2);
         EXPECT_EQ(Params.overviewFields[0], FieldNumber("author"));
         EXPECT_EQ(Params.overviewFields[1], FieldNumber("title"));
       }},
      {"overview = year\nlistoverview = Title,\tYear",
       [] {
         ASSERT_EQ(Params.overviewCount, 2);  // the later line replaces the earlier one
         EXPECT_EQ(Params.overviewFields[0], FieldNumber("title"));
         EXPECT_EQ(Params.overviewFields[1], FieldNumber("year"));
       }},
      {"auxnames = Aux.Tmp, names.lst",
       [] {
         EXPECT_EQ(Params.auxName1, "Aux.Tmp");
         EXPECT_EQ(Params.auxName2, "names.lst");
       }},
      {"auxnames = only.tmp",
       [] {
         EXPECT_EQ(Params.auxName1, "only.tmp");
         EXPECT_EQ(Params.auxName2, "");
       }},
      {"desqview = hmousecursor6", [] { EXPECT_EQ(Params.mtCursorLast, -1); }},
      {"auxdir = /tmp; /tmp/; [XMS]", [] { EXPECT_EQ(Params.auxDir, "/tmp/;[xms]"); }},
      {"swapdir = /Swap", [] { EXPECT_EQ(Params.swapDir, "/Swap/"); }},
      {"swapdir = ", [] { EXPECT_EQ(Params.swapDir, "."); }},
      {"texinputs = /usr/Bib; /usr/Bib", [] { EXPECT_EQ(Params.texInputs, "/usr/Bib/"); }},
      {"dumpfile = Dump.Bib", [] { EXPECT_EQ(Params.dumpFile, "Dump.Bib"); }},
      {"% checkduplicate = no\n; stickylist = yes\n!\n#\n$\n@ \n{stickylist=yes}",
       [] {  // comment and brace lines are passed over
         EXPECT_TRUE(Params.checkDuplicate);
         EXPECT_FALSE(Params.stickyList);
       }},
      {"nosuchkeyword = yes", [] { EXPECT_TRUE(Params.checkDuplicate); }},
  };
  for (const ParameterCase& c : cases) {
    SCOPED_TRACE(c.lines);
    const LoadResult r = LoadParameters(c.lines);
    // An ASSERT, as a load that ended early leaves nothing in Params worth checking.
    ASSERT_FALSE(r.exited) << r.out;
    c.check();
  }
}

TEST_F(ParametersTest, VersionIsComparedInLowerCase) {
  std::string text = kMinimal;
  // Relies on kMinimal spelling the version "1.3b". If find came back with npos, replace would
  // throw std::out_of_range.
  text.replace(text.find("1.3b"), 4, "1.3B");
  EXPECT_FALSE(Load(text).exited);
}

TEST_F(ParametersTest, ASecondSectionStartsAuxDirAndEditFieldsAfresh) {
  // Beginning a \parameters section clears auxDir and editFieldMode, so their values from /one and
  // "all" are lost even though the second section does not mention them. texInputs is carried
  // over, which shows that the clearing is not general.
  const LoadResult r = LoadWith(
      "\\parameters{\nauxdir = /one\neditfields = all\ntexinputs = /tex\n}\n"
      "\\parameters{\nstickylist = yes\n}\n");
  ASSERT_FALSE(r.exited);
  EXPECT_EQ(Params.auxDir, "");
  EXPECT_EQ(Params.editFieldMode, 0);
  EXPECT_EQ(Params.texInputs, "/tex/");
  EXPECT_TRUE(Params.stickyList);
}

TEST_F(ParametersTest, CommandLineSettingsWin) {
  std::string text = kMinimal;
  // The first closing brace of kMinimal ends its \parameters section, so the lines land inside
  // that section.
  text.insert(text.find("}"), "auxdir = /aux\nauxnames = a.tmp\ndumpfile = d.bib\n");
  // The two flags stand for settings already made on the command line. The lines of the file are
  // then ignored, and the values stay empty because the test sets none itself. The load without
  // the flags proves that the same lines do work.
  ASSERT_FALSE(Load(text, true, true).exited);
  EXPECT_EQ(Params.auxDir, "");
  EXPECT_EQ(Params.auxName1, "");
  EXPECT_EQ(Params.dumpFile, "");
  ASSERT_FALSE(Load(text).exited);
  EXPECT_EQ(Params.auxDir, "/aux/");
  EXPECT_EQ(Params.auxName1, "a.tmp");
  EXPECT_EQ(Params.dumpFile, "d.bib");
}

TEST_F(ParametersTest, AnInvalidDumpFileIsReportedAndLeftUnchanged) {
  // The good name comes first so that "left unchanged" can be told apart from falling back to a
  // default.
  const LoadResult r = LoadParameters("dumpfile = good.bib\ndumpfile = bad*name.bib");
  ASSERT_FALSE(r.exited);
  EXPECT_EQ(Params.dumpFile, "good.bib");
  EXPECT_TRUE(r.BoxShowed(" DumpFile: \"bad*name.bib\" is not a valid file name! "));
}

TEST_F(ParametersTest, FatalParameterErrors) {
  struct Case {
    const char* lines;
    const char* message;
  };
  // The minimal file has a correct version line of its own, but a wrong or empty one in a later
  // section still ends the load.
  const Case cases[] = {
      {"version = 1.3a", "Incorrect configuration file version!"},
      {"version = ", "Incorrect configuration file version!"},
      {"defaultextention = b*b", "Illegal character in \"defaultextention\" definition!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    const LoadResult r = LoadParameters(c.lines);
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, std::string("\nConfiguration file error:\n   ") + c.message + "\n");
  }
}

}  // namespace
}  // namespace testing_config
}  // namespace kiplex
