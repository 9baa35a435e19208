// Adding entries through the whole program: the Add menu's places, the name
// dialog and the name checks, AddMultiple, and the file on disk afterwards.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "session.h"

namespace kiplex {
namespace {

std::string Config(bool multiple = false, const std::string& more = "") {
  return "\\parameters{\nversion = 1.3b\nauxdir = [bibdir]\ncheckduplicate = yes\n"
         "autocapitalize = no\naddmultiple = " +
         std::string(multiple ? "yes" : "no") + "\neditfields = required\n" + more +
         "}\n"
         "\\fields{\nauthor\ntitle\n}\n"
         "\\entrytypes{\narticle{author, title}\nmisc{title}\n}\n"
         "\\showformat{\n<<author>>\\cr{0}<<title>>\n}\nend\n";
}

SessionOptions Options(const std::string& bib, bool multiple = false,
                       const std::string& more = "") {
  SessionOptions o = OnFile(bib);
  o.config = Config(multiple, more);
  return o;
}

bool Shows(const Session& s, const std::string& text) {
  return s.Screen().find(text) != std::string::npos;
}

// How a new article with this author and title is written.
std::string Article(const std::string& label, const std::string& author, const std::string& title) {
  return "@ARTICLE{" + label + ",\n  author = {" + author + "},\n  title = {" + title + "}\n}\n";
}

// In the name dialog: the name, then in the editor Default with both fields, and Save.
void GiveEntry(Session& s, const std::string& name, const std::string& author,
               const std::string& title) {
  s.Type(name + "<enter>");
  ASSERT_TRUE(Shows(s, " Which? ")) << s.Screen();
  s.Type("D" + author + "<enter>" + title + "<enter>S");
}

uint64_t InodeOf(const std::filesystem::path& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

const char kBib[] =
    "% head\n"
    "@misc{a, title={A}}\n"
    "\n"
    "@misc{b,\n  title={B}\n} @misc{c, title={C}}\n"
    "% tail\n";

TEST(AddEntry, EndOfFileAppendsWithoutAnAuxFileButWithABackup) {
  Session s(Options(kBib));
  const uint64_t inode = InodeOf(s.Dir() / "refs.bib");
  s.Type("AE");
  ASSERT_TRUE(Shows(s, " Enter entry name: ")) << s.Screen();
  GiveEntry(s, "new", "Ann", "Fresh");
  EXPECT_EQ(s.ReadFile("refs.bib"), std::string(kBib) + Article("new", "Ann", "Fresh")) << s.Screen();
  EXPECT_EQ(s.ReadFile("refs.bak"), kBib);
  EXPECT_EQ(InodeOf(s.Dir() / "refs.bib"), inode) << "the file was replaced, not appended to";
  EXPECT_EQ(TopLine(s), "▲ new 4 ▲") << s.Screen();
}

// Each place of the Add menu on one file: where the new entry lands, with
// every other byte where it was, and the entry then current.
TEST(AddEntry, EachPlaceOfTheMenu) {
  const std::string entry = Article("new", "Ann", "Fresh");
  struct Case {
    const char* name;
    const char* before;  // the keys that make the entry current
    const char* keys;    // Add and the menu's choice
    std::string file;
    const char* top;
  } cases[] = {
      {"Current", "NN", "AC",
       "% head\n@misc{a, title={A}}\n\n" + entry + "@misc{b,\n  title={B}\n} @misc{c, title={C}}\n% tail\n",
       "▲ new 2 ▲"},
      {"After Current splits the line that holds the next entry's @", "NN", "AA",
       "% head\n@misc{a, title={A}}\n\n@misc{b,\n  title={B}\n} \n" + entry +
           "@misc{c, title={C}}\n% tail\n",
       "▲ new 3 ▲"},
      {"After Current on an entry followed by a blank line", "N", "AA",
       "% head\n@misc{a, title={A}}\n\n" + entry + "\n@misc{b,\n  title={B}\n} @misc{c, title={C}}\n% tail\n",
       "▲ new 2 ▲"},
      {"Number", "N", "AN3<enter>",
       "% head\n@misc{a, title={A}}\n\n@misc{b,\n  title={B}\n} \n" + entry +
           "@misc{c, title={C}}\n% tail\n",
       "▲ new 3 ▲"},
      {"Before Entry? through the entry list", "", "ABb<enter>",
       "% head\n@misc{a, title={A}}\n\n" + entry + "@misc{b,\n  title={B}\n} @misc{c, title={C}}\n% tail\n",
       "▲ new 2 ▲"},
      {"First entry", "NNN", "AF",
       "% head\n" + entry + "@misc{a, title={A}}\n\n@misc{b,\n  title={B}\n} @misc{c, title={C}}\n% tail\n",
       "▲ new 1 ▲"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(Options(kBib));
    s.Type(c.before);
    s.Type(c.keys);
    ASSERT_TRUE(Shows(s, " Enter entry name: ")) << s.Screen();
    GiveEntry(s, "new", "Ann", "Fresh");
    EXPECT_EQ(s.ReadFile("refs.bib"), c.file);
    EXPECT_EQ(s.ReadFile("refs.bak"), kBib);
    EXPECT_EQ(TopLine(s), c.top) << s.Screen();
  }
}

}  // namespace
}  // namespace kiplex
