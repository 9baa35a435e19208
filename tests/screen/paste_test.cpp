// Text pasted in bracketed paste mode: on the main screen its BibTeX
// entries are appended to the file as they were pasted, after the name
// checks; in the editors it is typed; it is never taken as keys.
#include <gtest/gtest.h>

#include <string>

#include "session.h"

namespace kiplex {
namespace {

std::string Config(const std::string& more = "") {
  return "\\parameters{\nversion = 1.3b\nauxdir = [bibdir]\ncheckduplicate = yes\n"
         "autocapitalize = no\n" +
         more +
         "}\n"
         "\\fields{\nauthor\ntitle\nurl\ndoi\nfile\n}\n"
         "\\entrytypes{\narticle{author, title}\nmisc{title}\n}\n"
         "\\showformat{\n<<author>>\\cr{0}<<title>>\n}\nend\n";
}

SessionOptions Options(const std::string& bib, const std::string& more = "") {
  SessionOptions o = OnFile(bib);
  o.config = Config(more);
  return o;
}

const char kBib[] = "@misc{a, title={A}}\n";

// An entry as a publisher's page gives it: its own layout, a comment line
// inside, odd spacing; text around it on other lines.
const char kPastedEntry[] =
    "@Article{Smith2020,\n"
    "   author    = {J. Smith},\n"
    "  % a note inside\n"
    "  title     = \"On {Things}\"   }";

TEST(PastedText, EntryLandsByteForByteAfterOneEnter) {
  struct Case {
    const char* name;
    std::string bib, paste, expected;
  };
  const std::string body = kPastedEntry;
  const Case cases[] = {
      {"lf file", kBib, "Copied from a page:\n" + body + "\nmore text\n", std::string(kBib) + body + "\n"},
      {"crlf paste into lf file", kBib, "\r\n" + body + "\r\n", std::string(kBib) + body + "\n"},
      {"crlf file", "@misc{a, title={A}}\r\n", body + "\n",
       "@misc{a, title={A}}\r\n@Article{Smith2020,\r\n   author    = {J. Smith},\r\n"
       "  % a note inside\r\n  title     = \"On {Things}\"   }\r\n"},
      {"file without a last line end", "@misc{a, title={A}}", body,
       "@misc{a, title={A}}\n" + body + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenSession s(Options(c.bib));
    s.Paste(c.paste);
    ASSERT_TRUE(OnScreen(s, " Add 1 pasted entry at the end of the file? ")) << s.Screen();
    s.Type("<enter>");
    EXPECT_EQ(s.ReadFile("refs.bib"), c.expected);
    EXPECT_TRUE(OnScreen(s, "J. Smith")) << s.Screen();  // the entry added is current
  }
}

TEST(PastedText, SeveralEntriesGoInOneChangeAndNoIsNothing) {
  const std::string two = "@misc{x, title={X}}\n@misc{y, title={Y}}\n";
  {
    ScreenSession s(Options(kBib));
    s.Paste(two);
    ASSERT_TRUE(OnScreen(s, " Add 2 pasted entries at the end of the file? ")) << s.Screen();
    s.Type("<enter>");
    EXPECT_EQ(s.ReadFile("refs.bib"), std::string(kBib) + two);
  }
  {
    ScreenSession s(Options(kBib));
    s.Paste(two);
    s.Type("<right><enter>");  // No
    EXPECT_EQ(s.ReadFile("refs.bib"), kBib);
  }
}

TEST(PastedText, NamesGoThroughTheChecksOfAdd) {
  struct Case {
    const char* name;
    std::string paste, box, answer, expected;
  };
  const Case cases[] = {
      // The key exists: another is asked for and put in the pasted bytes.
      {"duplicate", "@misc{a,\n  title={Again}}", " The name \"a\" already exists! ", "b<enter>", "@misc{b,\n  title={Again}}\n"},
      // Letter case alone differs: asked the same way.
      {"case-only twin", "@misc{A, title={Again}}", " \"A\" is similar to \"a\"! ", "c<enter>", "@misc{c, title={Again}}\n"},
      // A key a file cannot read back (the label rule).
      {"label rule", "@misc{no#key, title={T}}", " \"no#key\" can't be a key", "good<enter>", "@misc{good, title={T}}\n"},
      // No key at all: one is put behind the opening brace.
      {"no key", "@misc{title={T}}", " Entry must have a name! ", "named<enter>", "@misc{named,title={T}}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenSession s(Options(kBib));
    s.Paste(c.paste);
    s.Type("<enter>");
    ASSERT_TRUE(OnScreen(s, c.box)) << s.Screen();
    s.Type(c.box.find("similar") != std::string::npos ? "<right><enter>" : "<enter>");
    ASSERT_TRUE(OnScreen(s, " Enter new entry name: ")) << s.Screen();
    s.Type("<c-u>" + c.answer);
    EXPECT_EQ(s.ReadFile("refs.bib"), std::string(kBib) + c.expected) << s.Screen();
  }
}

TEST(PastedText, RefusedWhereNothingMayBeAdded) {
  {
    ScreenSession s(Options(kBib));
    s.Paste("just some words\n");
    EXPECT_TRUE(OnScreen(s, " The pasted text holds no BibTeX entry. ")) << s.Screen();
  }
  {
    SessionOptions o = Options(kBib);
    o.readOnly = {"refs.bib"};
    ScreenSession s(o);
    s.Paste("@misc{x, title={X}}");
    EXPECT_TRUE(OnScreen(s, " is Read Only! ")) << s.Screen();
    s.Type("<enter>");
    EXPECT_EQ(s.ReadFile("refs.bib"), kBib);
  }
  {
    ScreenSession s(Options(kBib));
    s.Paste(std::string(kPasteLimit + 1, 'x'));
    EXPECT_TRUE(OnScreen(s, " The pasted text is larger than 1 MB: it was not taken. "))
        << s.Screen();
  }
}

TEST(PastedText, ControlAndEscapeSequencesAreNeitherActedOnNorWritten) {
  ScreenSession s(Options(kBib));
  // Inside: Ctrl letters, an arrow, a colour, a title string, and a nested
  // paste whose end marker does not end this one.
  s.Paste("@misc{x,\x01\x11 title={X\x1b[A\x1b[31m}}\x1b]0;evil\x07\n"
          "\x1b[200~@misc{y, title={Y}}\x1b[201~\n");
  ASSERT_TRUE(OnScreen(s, " Add 2 pasted entries at the end of the file? ")) << s.Screen();
  s.Type("<enter>");
  EXPECT_EQ(s.ReadFile("refs.bib"),
            std::string(kBib) + "@misc{x, title={X}}\n@misc{y, title={Y}}\n");
}

TEST(PastedText, IsTypedInALineEditorAndDroppedInAMenu) {
  ScreenSession s(Options(kBib));
  s.Type("G");  // the Goto pull-down: letters pasted here choose nothing
  s.Paste("LN");
  EXPECT_TRUE(OnScreen(s, "Label")) << s.Screen();
  s.Type("L");
  ASSERT_TRUE(OnScreen(s, " Goto where? ")) << s.Screen();
  s.Paste("a\r\n\x1b[B");  // the line end is a blank, the arrow nothing
  EXPECT_TRUE(OnScreen(s, " Goto where? a ")) << s.Screen();
}

}  // namespace
}  // namespace kiplex
