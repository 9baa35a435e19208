/*
 * Checks how the words of a command line are sorted into options, option values and file names,
 * and how start-up leaves on a bad option or a request for help or the version. Validate() turns
 * such an exit, which arrives as an exception, into a code and the printed text, so that the tests
 * can compare both.
 */
#include "core/command_line.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "config/config_error.h"
#include "core/app.h"
#include "core/usage.h"
#include "fresh_globals.h"

namespace kiplex {
namespace {

struct Outcome {
  // Stays -1 when validation returns normally, which tells that case from an exit with code 0.
  int code = -1;
  std::string out;
};

// Validates a command line the way start-up does, catching the exit.
Outcome Validate(const std::vector<std::string>& args) {
  std::ostringstream captured;
  // The buffer is put back only after the handlers, since the text of a fatal error is printed
  // inside one of them and belongs to the captured output. It must be back before captured is
  // destroyed on return.
  std::streambuf* old = std::cout.rdbuf(captured.rdbuf());
  Outcome run;
  try {
    ValidateCommandLine(args);
  } catch (const FatalError& e) {
    // The command line is read before the configuration.
    run.code = ReportFatalError(e.message, StartStage::kBeforeConfiguration);
  } catch (const ProgramExit& e) {
    run.code = e.code;
  }
  std::cout.rdbuf(old);
  run.out = captured.str();
  return run;
}

class CommandLine : public FreshGlobalsTest {};

TEST_F(CommandLine, OptionWordsAndPaths) {
  // A leading "-" makes a word an option even if unknown, as "-x" shows, while "/x" counts as a
  // path. A slash word has to match an option name, in either case of letters, so that absolute
  // paths remain usable as file names.
  struct Case {
    const char* word;
    bool option;
  } cases[] = {
      {"-x", true},  {"/mono", true},  {"/MONO", true}, {"/c", true}, {"/home/u/a.bib", false},
      {"/x", false}, {"a.bib", false}, {"-", true},     {"/?", true}};
  for (const Case& c : cases) EXPECT_EQ(IsOption(c.word), c.option) << c.word;
}

TEST_F(CommandLine, FileNamesAreTheWordsThatAreNoOptionsAndNoOptionValues) {
  // The first word is the program and is passed over. "/a", "/C", "-d" and "/p" each take the next
  // word with them, so only a.bib is left there; of nine names the ninth is dropped.
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> names;
  } cases[] = {
      {{"k", "/mono", "a.bib", "b.bib"}, {"a.bib", "b.bib"}},
      {{"k", "a.bib", "b.bib", "/mono"}, {"a.bib", "b.bib"}},
      {{"k", "/readonly", "refs.bib"}, {"refs.bib"}},
      {{"k", "/link", "a.bib", "-nomouse", "b.bib", "/debug", "/color", "c.bib"},
       {"a.bib", "b.bib", "c.bib"}},
      {{"k", "/noems", "x.bib", "/NOXMS", "y.bib", "-colour", "z.bib"},
       {"x.bib", "y.bib", "z.bib"}},
      {{"k", "/a", "dir", "/C", "my", "-d", "dump", "/p", "find", "a.bib"}, {"a.bib"}},
      {{"k", "/home/u/a.bib", "b.bib"}, {"/home/u/a.bib", "b.bib"}},
      {{"k", "1", "2", "3", "4", "5", "6", "7", "8", "9"},
       {"1", "2", "3", "4", "5", "6", "7", "8"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BibFileArgs(c.args), c.names) << c.args[1];
  }
}

TEST_F(CommandLine, ValidationErrorsAreFatalWithTheirTexts) {
  // The message quotes the option as typed, "/P" or "/p". In the last case the bad option comes
  // before "/h", and the error wins over the help.
  struct Case {
    std::vector<std::string> args;
    std::string text;
  } cases[] = {
      {{"k", "-x"}, "Illegal option \"-x\". Try \"/?\" for a list of allowed options."},
      {{"k", "--foo"}, "Illegal option \"--foo\". Try \"/?\" for a list of allowed options."},
      {{"k", "a.bib", "/c"}, "\"/c\" must be followed by a file name!"},
      {{"k", "-d"}, "\"-d\" must be followed by a file name!"},
      {{"k", "/P"}, "\"/P\" must be followed by a file name!"},
      {{"k", "/p"}, "\"/p\" must be followed by a file name!"},
      {{"k", "/a"}, "\"/a\" must be followed by a directory list!"},
      {{"k", "-x", "/h"}, "Illegal option \"-x\". Try \"/?\" for a list of allowed options."},
  };
  for (const Case& c : cases) {
    const Outcome run = Validate(c.args);
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, "\n" + c.text + "\n");
  }
}

TEST_F(CommandLine, HelpOptionsPrintTheUsageTextAndExitZero) {
  const std::string usage = UsageText("", "");
  for (const char* word : {"/h", "-H", "/?", "/help", "--help", "-HELP"}) {
    const Outcome run = Validate({"k", word});
    EXPECT_EQ(run.code, 0) << word;
    EXPECT_EQ(run.out, usage) << word;
  }
  EXPECT_NE(
      usage.find("\nUsage:  Kiplex [options] bibfile#1 bibfile#2 ... bibfile#8\n\nOptions:\n"),
      std::string::npos);
  EXPECT_EQ(usage.substr(usage.size() - 3), ".\n\n");
}

TEST_F(CommandLine, VersionPrintsOneLine) {
  const Outcome run = Validate({"k", "--version"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, "Kiplex version 1.3b\n");
}

TEST_F(CommandLine, ValuesAfterOptionsAreReadInOrder) {
  const std::vector<OptionUse> uses = OptionsInOrder({"k", "/a", "x", "-readonly", "a.bib", "/d"});
  // The count must hold before the elements are read. The closing "/d" is still listed, only
  // without a value; turning that into an error is left to validation.
  ASSERT_EQ(uses.size(), 3u);
  EXPECT_EQ(uses[0].name, "a");
  EXPECT_EQ(uses[0].value, "x");
  EXPECT_EQ(uses[1].name, "readonly");
  EXPECT_FALSE(uses[2].hasValue);
}

}  // namespace
}  // namespace kiplex
