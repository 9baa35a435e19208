// Validate's pass: each kind of problem found in a small file, on the line
// of the right entry, with the entry numbers that navigation counts; a clean
// file gives no line; Count's tally of items of undeclared types.
#include "store/validate.h"

#include <gtest/gtest.h>

#include "store_fixture.h"

namespace kiplex {
namespace {

class ValidateTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // article: author, title, journal and year required, note optional.
    EntryTypes.type[1].fields = {1, 2, 3, 4, -6};
  }
  // Each problem as "key|text|entry number".
  std::vector<std::string> Lines(const std::vector<std::string>& files) {
    std::vector<std::string> paths;
    for (size_t k = 0; k < files.size(); ++k)
      paths.push_back(WriteFile("v" + std::to_string(k) + ".bib", files[k]));
    const Validation v = ValidateFiles(paths, {});
    std::vector<std::string> lines;
    for (const Problem& problem : v.problems)
      lines.push_back(problem.key + "|" + problem.text + "|" + std::to_string(problem.entryNumber));
    lines.push_back("entries " + std::to_string(v.entries));
    return lines;
  }
};

const char kGood[] = "@article{good, author={A}, title={T}, journal={J}, year=1990}\n";

TEST_F(ValidateTest, FindsEachKindOfProblemOnItsEntry) {
  struct Case {
    const char* name;
    std::string bib;
    std::vector<std::string> lines;
  } cases[] = {
      {"clean",
       std::string(kGood) + "@string{jx = {J}}\n@misc{m, note = jx # {x}}\n",
       {"entries 2"}},
      {"duplicate key",
       std::string(kGood) + "@misc{x}\n" + kGood,
       {"good|duplicate key (entry 1)|3", "entries 3"}},
      {"case-only twin",
       std::string(kGood) + "@misc{Good, note={n}}\n",
       {"Good|key differs only in case from good (entry 1)|2", "entries 2"}},
      {"no key",
       "@misc{note = {n}}\n@misc{ ,note={n}}\n",
       {"|entry without a key|1", "|entry without a key|2", "entries 2"}},
      {"backslash brace: BibTeX reads on",
       "@misc{a, title = {Thi\\{'ebaux}}\n@misc{b}\n",
       {"a|braces or quotes BibTeX reads otherwise (\\{ \\} \\\")|1", "entries 2"}},
      {"backslash quote in a quoted value",
       "@misc{a, title = \"x \\\" y\"}\n",
       {"a|braces or quotes BibTeX reads otherwise (\\{ \\} \\\")|1", "entries 1"}},
      {"left open",
       "@misc{a, title = {x}\n\n@misc{b}\n",
       {"a|braces or quotes left open|1", "entries 2"}},
      {"required missing or empty",
       "@article{r, author = {A}, title = {}, year = 2000}\n",
       {"r|missing for article: title, journal|1", "entries 1"}},
      {"crossref fills fields", "@article{r, crossref = {p}, author={A}}\n", {"entries 1"}},
      {"field twice",
       "@misc{t, note = {a}, Note = {b}, note = {c}}\n",
       {"t|field note given twice|1", "entries 1"}},
      {"undeclared type",
       "@video{v1, title={T}}\n@Image (i1,\n  title={T})\n" + std::string(kGood),
       {"v1|@video: type not in the configuration|0", "i1|@image: type not in the configuration|0",
        "entries 1"}},
      {"special items are no problem", "@comment{x}\n@preamble{\"p\"}\n@misc{m}\n", {"entries 1"}},
      {"undefined macro, months defined",
       "@misc{u, note = nomac # { } # jan, title = other}\n@string(other = \"o\")\n",
       {"u|@string nomac used but never defined|1", "entries 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Lines({c.bib}), c.lines);
  }
}

TEST_F(ValidateTest, LinkedFilesAreOneDatabase) {
  // Keys are compared over all files, entry numbers run on, and a macro
  // defined in one file serves the others.
  const std::vector<std::string> lines =
      Lines({"@misc{a, note = later}\n@misc{b}\n", "@string{later={x}}\n@misc{A}\n"});
  EXPECT_EQ(lines, (std::vector<std::string>{"A|key differs only in case from a (entry 1)|3",
                                             "entries 3"}));
}

TEST_F(ValidateTest, ProblemsKnowTheirPlace) {
  const std::string path =
      WriteFile("p.bib", "% x\n@misc{a} @misc{a}\n@misc{b,\n note={n}, note={m}}\n");
  const Validation v = ValidateFiles({path}, {});
  ASSERT_EQ(v.problems.size(), 2u);
  EXPECT_EQ(v.problems[0].headerLine, 2);
  EXPECT_EQ(v.problems[0].headerAt, 1);
  EXPECT_EQ(v.problems[1].headerLine, 3);
  EXPECT_EQ(v.problems[1].entryNumber, 3);
}

TEST_F(ValidateTest, UndeclaredItemsAreCountedByType) {
  const std::string path =
      WriteFile("u.bib",
                "@video{a,}\n  @VIDEO (b,)\n@image{c,}\n@string{s={x}}\n@comment{z}\n@misc{m}\n"
                "text @video{inside}\n");
  const std::map<std::string, int32_t> tally = UndeclaredItems({path});
  EXPECT_EQ(tally, (std::map<std::string, int32_t>{{"image", 1}, {"video", 2}}));
}

// A line beginning "@name{" inside an entry or inside an item's body is
// text for BibTeX: neither the tally nor Validate counts it. A @comment has
// no body for BibTeX, so an item on a line inside it counts.
TEST_F(ValidateTest, ItemsInsideOtherItemsAreNotCounted) {
  const std::string bib =
      "@misc{m, note = {a\n@video{in1, title={T}}\n}}\n"
      "@video{v1, note = {x\n  @video{in2}\n}}\n"
      "@comment{\n@video{c1}\n}\n"
      "@string{s = {x\n@image{in3}\n}}\n"
      "@misc{k, note = s}\n"
      "@misc{open, note = {x}\n@video{in4}\n";
  const std::string path = WriteFile("n.bib", bib);
  EXPECT_EQ(UndeclaredItems({path}), (std::map<std::string, int32_t>{{"video", 2}}));
  EXPECT_EQ(Lines({bib}), (std::vector<std::string>{"v1|@video: type not in the configuration|0",
                                                    "c1|@video: type not in the configuration|0",
                                                    "open|braces or quotes left open|3",
                                                    "entries 3"}));
}

// BibTeX reads an item behind the closing delimiter of an entry or of
// another item on its line, and an item whose opening delimiter follows its
// "@type" on a later line (blank lines between, no other text): the tally
// and Validate count each once, with its key, and a @string defined so is
// defined. BibTeX read this text as nine entries.
TEST_F(ValidateTest, ItemsBehindAnEndOrOpenedOnALaterLineAreCounted) {
  const std::string bib =
      "@misc{m,} @video{v1, title={T}}\n"
      "@video{v2,} @image{i1,} @video\n{v3,}\n"
      "@video\n\n{v4, note = {x}}\n"
      "@image\n% BibTeX stops at this line\n{no,}\n"
      "@string\n{s = {x}}\n@misc{k, note = s}\n"
      "@misc{n, note = {a}} @video\n(v5,)\n";
  const std::string path = WriteFile("b.bib", bib);
  EXPECT_EQ(UndeclaredItems({path}), (std::map<std::string, int32_t>{{"image", 1}, {"video", 5}}));
  std::vector<std::string> expected;
  for (const char* key : {"v1", "v2", "i1", "v3", "v4", "v5"})
    expected.push_back(std::string(key) + "|@" + (key[0] == 'i' ? "image" : "video") +
                       ": type not in the configuration|0");
  expected.push_back("entries 3");
  EXPECT_EQ(Lines({bib}), expected);
}

}  // namespace
}  // namespace kiplex
