// alltypes = yes in the whole program: every item but @string, @preamble
// and @comment is an entry with its type as written, counted, shown through
// the ShowFormat's \else parts and edited over the fields it holds; without
// it such items stay unseen and Count tells how many there are.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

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
  Session s(o);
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

TEST(AllTypes, OffLeavesOtherTypesUnseen) {
  SessionOptions o = OnFile(kBib);
  o.config = ShippedConfig(false);
  Session s(o);
  s.Type("NMC");
  EXPECT_TRUE(OnScreen(s, " One entry found. ")) << s.Screen();
  s.Type("<enter>");
  EXPECT_TRUE(OnScreen(s, " 2 items of types not in the configuration (foo 1, movie 1). "))
      << s.Screen();
}

}  // namespace
}  // namespace kiplex
