// LaTeX shown decoded (decodetex = yes) in the entry window and the
// overview while the file and the field editor keep the text as written,
// and UTF-8 typed into the field editor.
#include <gtest/gtest.h>

#include "session.h"

namespace kiplex {
namespace {

std::string Config(bool decode) {
  return std::string("\\parameters{\nversion = 1.3b\nauxdir = [bibdir]\ndecodetex = ") +
         (decode ? "yes" : "no") +
         "\neditfields = required, optional\noverview = author, journal\n}\n"
         "\\fields{\nauthor\njournal\nmonth\npages\n}\n"
         "\\entrytypes{\narticle{author, <journal, month, pages>}\n}\n"
         "\\showformat{\n<<author>>\\cr{0}<<journal>>\\cr{0}<<month>>\\cr{0}<<pages>>\n}\nend\n";
}

const char kBib[] =
    "@string{jcl = {Journal of {C}omputational Linguistics}}\n"
    "@article{one, author = {Andr{\\'e} M{\\\"u}ller and Jos\\'e G\\'omez},\n"
    "  journal = jcl, month = jan, pages = {1--10}}\n";

SessionOptions Options(bool decode) {
  SessionOptions o = OnFile(kBib);
  o.config = Config(decode);
  return o;
}

TEST(DecodedView, TheEntryShowsTheLettersAndMacroTextsTheLaTeXMakes) {
  ScreenSession s(Options(true));
  s.Type("N");
  EXPECT_TRUE(OnScreen(s, "║Author: André Müller and José Gómez ")) << s.Screen();
  EXPECT_TRUE(OnScreen(s, "║Journal: Journal of Computational Linguistics ")) << s.Screen();
  EXPECT_TRUE(OnScreen(s, "║Month: January ")) << s.Screen();
  EXPECT_TRUE(OnScreen(s, "║Pages: 1\u201310 ")) << s.Screen();
  // The overview shows the fields decoded too.
  s.Type("GO");
  EXPECT_TRUE(OnScreen(s, "André Müller and José Gómez Journal of Computational")) << s.Screen();
  s.Type("<esc>");
  // The field editor edits the text as written; nothing changes the file.
  s.Type("EE");
  s.Click(3, 12);
  EXPECT_TRUE(OnScreen(s, "author: Andr{\\'e} M{\\\"u}ller")) << s.Screen();
  s.Type("<enter>Q");
  EXPECT_EQ(s.ReadFile("refs.bib"), kBib);
}

TEST(DecodedView, WithDecodeTexOffTheTextShowsAsWritten) {
  ScreenSession s(Options(false));
  s.Type("N");
  EXPECT_TRUE(OnScreen(s, "║Author: Andr{\\'e} M{\\\"u}ller")) << s.Screen();
  EXPECT_TRUE(OnScreen(s, "║Journal: @jcl ")) << s.Screen();
  EXPECT_TRUE(OnScreen(s, "║Pages: 1--10 ")) << s.Screen();
}

TEST(Utf8Typing, TheFieldEditorTakesUtf8AndMovesAndDeletesByCharacters) {
  ScreenSession s(Options(true));
  s.Type("N");
  s.Click(3, 5);
  ASSERT_TRUE(OnScreen(s, "author: ")) << s.Screen();
  s.Type("<esc>Müller<left><left><left><left><bs>ö<enter>S");
  EXPECT_NE(s.ReadFile("refs.bib").find("author = {Möller}"), std::string::npos)
      << s.ReadFile("refs.bib");
  EXPECT_TRUE(OnScreen(s, "║Author: Möller ")) << s.Screen();
}

}  // namespace
}  // namespace kiplex
