// alltypes = yes in the whole program: every item but @string, @preamble
// and @comment is an entry with its type as written, counted, shown through
// the ShowFormat's \else parts and edited over the fields it holds; without
// it such items stay unseen and Count tells how many there are.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "session.h"

namespace kiplex {
namespace {

// The shipped configuration with its alltypes line set.
std::string ShippedConfig(bool allTypes) {
  const char* build = std::getenv("KIPLEX_BUILD_DIR");
  const std::filesystem::path dir = build && *build ? build : std::filesystem::current_path();
  std::ifstream in(dir / "kiplex.cfg", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string cfg = text.str();
  const size_t at = cfg.find("alltypes = no");
  EXPECT_NE(at, std::string::npos) << "the shipped configuration has no alltypes line";
  if (at != std::string::npos && allTypes) cfg.replace(at, 13, "alltypes = yes");
  return cfg;
}

const char kBib[] =
    "@string{s = {x}}\n"
    "@misc{m, title = {Plain}}\n"
    "@comment{c}\n"
    "@Movie{pic, title = {A Picture}, author = {Ann Painter}, note = {n}}\n"
    "@preamble{\"p\"}\n"
    "@Foo(f, note = {x})\n";

TEST(AllTypes, EveryItemButTheThreeIsAnEntry) {
  SessionOptions o = OnFile(kBib);
  o.config = ShippedConfig(true);
  ScreenSession s(o);
  s.Type("N");
  s.Type("MC");
  EXPECT_TRUE(OnScreen(s, " 3 entries found. ")) << s.Screen();
  s.Type("<enter>");
  EXPECT_FALSE(OnScreen(s, "not in the configuration")) << s.Screen();
  s.Type("N");
  EXPECT_EQ(TopLine(s), "▲ pic 2 ▲");
  EXPECT_TRUE(OnScreen(s, "Ann Painter")) << s.Screen();
  EXPECT_TRUE(OnScreen(s, "A Picture"));
  EXPECT_TRUE(OnScreen(s, "movie"));  // the type on the bottom frame
  s.Type("MV");
  EXPECT_TRUE(OnScreen(s, " No problems found in 3 entries. ")) << s.Screen();
  s.Type("<enter>");
  // The field chooser lists the fields the entry holds.
  s.Type("EEF");
  EXPECT_TRUE(OnScreen(s, "Permissible")) << s.Screen();
  EXPECT_TRUE(OnScreen(s, "author"));
  EXPECT_TRUE(OnScreen(s, "note"));
  EXPECT_FALSE(OnScreen(s, "journal"));
  s.Type("<esc>Q");
  s.Type("N");
  EXPECT_EQ(TopLine(s), "▲ f 3 ▲");
}

// The row and column of the first cell showing `text`; {0, 0} when none.
std::pair<int, int> CellOf(const ScreenSession& s, const std::string& text) {
  for (int r = 1; r <= 25; ++r) {
    const std::string row = s.Row(r);
    const size_t at = row.find(text);
    if (at == std::string::npos) continue;
    int col = 1;
    for (size_t i = 0; i < at; ++i)
      if ((static_cast<unsigned char>(row[i]) & 0xC0) != 0x80) ++col;
    return {r, col};
  }
  return {0, 0};
}

// The chooser offers the entry's fields of undeclared names, of a declared
// type or not; editing one changes only its value in the file.
TEST(AllTypes, UndeclaredFieldsAreChosenAndEditedByName) {
  const struct {
    const char* bib;
    const char* before;
    const char* after;
  } cases[] = {
      {"% film\n@Movie{pic,\n  title  = {A Picture},\n  Medium = \"35 mm film\",\n"
       "  note = {n}}\n@misc{m, title = {Plain}}\n",
       "\"35 mm film\"", "\"35 mm films\""},
      {"@MISC{m,\n  Title = {Plain},\n  medium =   {35 mm\n     film},\n}\n",
       "{35 mm\n     film}", "{35 mm\n     films}"},
  };
  for (const auto& c : cases) {
    SessionOptions o = OnFile(c.bib);
    o.config = ShippedConfig(true);
    ScreenSession s(o);
    s.Type("NEEFe");  // the chooser, everything unselected
    const std::pair<int, int> at = CellOf(s, "medium");
    ASSERT_GT(at.first, 0) << s.Screen();
    EXPECT_EQ(s.Row(at.first).substr(0, s.Row(at.first).find("medium")).back(), '*');
    s.Click(at.first, at.second + 2);
    s.Type("<enter>");
    EXPECT_TRUE(OnScreen(s, "medium: 35 mm film")) << s.Screen();
    s.Type("<end>s<enter>S");
    std::string expected = c.bib;
    expected.replace(expected.find(c.before), std::string(c.before).size(), c.after);
    EXPECT_EQ(s.ReadFile("refs.bib"), expected);
  }
  // Without alltypes the chooser of a declared type stays as it was.
  SessionOptions o = OnFile(cases[1].bib);
  o.config = ShippedConfig(false);
  ScreenSession s(o);
  s.Type("NEEF");
  EXPECT_TRUE(OnScreen(s, "Ignored")) << s.Screen();
  EXPECT_FALSE(OnScreen(s, "medium")) << s.Screen();
}

TEST(AllTypes, OffLeavesOtherTypesUnseen) {
  SessionOptions o = OnFile(kBib);
  o.config = ShippedConfig(false);
  ScreenSession s(o);
  s.Type("NMC");
  EXPECT_TRUE(OnScreen(s, " One entry found. ")) << s.Screen();
  s.Type("<enter>");
  EXPECT_TRUE(OnScreen(s, " 2 items of types not in the configuration (foo 1, movie 1). "))
      << s.Screen();
}

}  // namespace
}  // namespace kiplex
