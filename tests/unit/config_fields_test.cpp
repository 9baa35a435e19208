/*
 * Loads small configurations and checks the tables that \fields and \entrytypes fill. Fields are
 * numbered from 1 in the order of their declaration, and FieldNumber gives 0 for an unknown name.
 * An entry type keeps its fields as such numbers, negative for optional ones, so \fields has to
 * come first. From these lists and the editfields parameter each type gets its edit list, whose
 * numbers are positive throughout. Errors in either section end the load with a message on
 * standard output.
 */
#include "bib/fields.h"
#include "config_test_support.h"

namespace kiplex {
namespace testing_config {
namespace {

using FieldsTest = ConfigTest;

// A load also needs a version and a \showformat, so the tests wrap their own sections in these
// two.
const char kHead[] = "\\parameters{\nversion = 1.3b\n}\n";
const char kTail[] = "\\showformat{\nx\n}\nend\n";

// Gives the numbers as an entry type stores them, with the sign turned for optional fields. The
// names must already be declared, so this works only after a load.
std::vector<int> Numbers(std::initializer_list<const char*> names, bool optional) {
  std::vector<int> out;
  for (const char* n : names) out.push_back(optional ? -FieldNumber(n) : FieldNumber(n));
  return out;
}

// The second \fields section adds to the first. Declaring title again replaces its attributes, so
// {cap} followed by {num} leaves num alone. "%note" is a name of its own next to "note", which
// makes six fields.
TEST_F(FieldsTest, DeclarationsAndAttributes) {
  const LoadResult r = Load(std::string(kHead) +
                            "\\fields{\n Author\n title{cap}\n year {num}\n journal{cap,num}\n"
                            " note}\n"
                            "\\entrytypes{\nmisc\n}\n"
                            "\\fields{\n title{num}\n %note\n}\n" +
                            kTail);
  ASSERT_FALSE(r.exited) << r.out;
  ASSERT_EQ(Fields.count, 6);
  EXPECT_EQ(Fields.declaredCount, 6);
  EXPECT_EQ(Fields.decl[1].name, "author");
  const struct {
    const char* name;
    bool cap, num;
  } expected[] = {{"author", false, false}, {"title", false, true}, {"year", false, true},
                  {"journal", true, true},  {"note", false, false}, {"%note", false, false}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.name);
    const int n = FieldNumber(e.name);
    ASSERT_NE(n, 0);
    EXPECT_EQ(Fields.decl[n].cap, e.cap);
    EXPECT_EQ(Fields.decl[n].num, e.num);
  }
  // Names are found whatever their case.
  EXPECT_EQ(FieldNumber("TITLE"), 2);
}

// The table holds 36 fields. The 37th is dropped without ending the load, and FieldNumber does not
// know it.
TEST_F(FieldsTest, AThirtySeventhFieldIsIgnored) {
  std::string fields = "\\fields{\n";
  for (int i = 1; i <= 37; ++i) fields += "f" + std::to_string(i) + "\n";
  fields += "f5{cap}\n}\n";
  const LoadResult r = Load(kHead + fields + "\\entrytypes{\nmisc{f1}\n}\n" + kTail);
  ASSERT_FALSE(r.exited) << r.out;
  EXPECT_EQ(Fields.count, 36);
  EXPECT_EQ(FieldNumber("f37"), 0);
  EXPECT_TRUE(Fields.decl[5].cap);  // a known name is still updated when the table is full
}

// Names in a list are separated by commas, blanks or line ends, and those between "<" and ">" are
// optional. A list may run over several lines.
TEST_F(FieldsTest, EntryTypeLists) {
  const LoadResult r = Load(std::string(kHead) +
                            "\\fields{\nauthor\ntitle\nyear\neditor\nvolume\npublisher\nnote\n}\n"
                            "\\entrytypes{\n"
                            "  Book{author title, <editor volume> publisher}\n"
                            "article{author,\n"
                            "\tTitle,\n"
                            "  <Year, note>}\n"
                            "misc\n"
                            "twice{note, note}\n"
                            "book\n"
                            "}\n" +
                            kTail);
  ASSERT_FALSE(r.exited) << r.out;
  // The second "book" names a type already there, so five lines of types give four entries.
  ASSERT_EQ(EntryTypes.count, 4);
  const EntryType& book = EntryTypes.type[EntryTypeNumber("book")];
  std::vector<int> expected = {FieldNumber("author"), FieldNumber("title"), -FieldNumber("editor"),
                               -FieldNumber("volume"), FieldNumber("publisher")};
  EXPECT_EQ(book.fields, expected);  // "book" alone later leaves the list as it was
  std::vector<int> article = Numbers({"author", "title"}, false);
  for (int n : Numbers({"year", "note"}, true)) article.push_back(n);
  EXPECT_EQ(EntryTypes.type[EntryTypeNumber("article")].fields, article);
  EXPECT_TRUE(EntryTypes.type[EntryTypeNumber("misc")].fields.empty());
  // A field named twice stays in the list twice.
  EXPECT_EQ(EntryTypes.type[EntryTypeNumber("twice")].fields, Numbers({"note", "note"}, false));
}

TEST_F(FieldsTest, AListThatNeverClosesReadsToTheEndOfTheFile) {
  // \showformat stands in front here, since behind the open list it would be read as field names.
  const LoadResult r = Load(std::string(kHead) + "\\showformat{\nx\n}\n" +
                            "\\fields{\nauthor\ntitle\n}\n"
                            "\\entrytypes{\narticle{author,\ntitle,\n\\nosection{\n");
  // The list swallowed everything after it, so "\nosection{" is no field.
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.out,
            "\nConfiguration file error:\n   Undeclared field \"\\nosection{\" in "
            "\\entrytypes definition!\n");
}

TEST_F(FieldsTest, FatalFieldErrors) {
  struct Case {
    std::string body;
    const char* message;
  };
  // In the last case the blank right after "<" ends a name before it has begun, so the message
  // quotes an empty field name.
  const Case cases[] = {
      {"\\entrytypes{\nmisc\n}\n\\fields{\nauthor\n}\n", "\\entry must appear AFTER \\fields!"},
      {"\\fields{\nauthor\n}\n\\entrytypes{\nbook{author, pages}\n}\n",
       "Undeclared field \"pages\" in \\entrytypes definition!"},
      {"\\fields{\nauthor\ntitle\n}\n\\entrytypes{\nbook{author, < title>}\n}\n",
       "Undeclared field \"\" in \\entrytypes definition!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const LoadResult r = Load(kHead + c.body + kTail);
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, std::string("\nConfiguration file error:\n   ") + c.message + "\n");
  }
}

// The fields a to d get the numbers 1 to 4, and type t stores 2, -3, -1, 4. Choosing required and
// optional together keeps that order and gives 2, 3, 1, 4, while "all" goes by field number.
// Without the parameter the list is empty.
TEST_F(FieldsTest, EditFieldLists) {
  const std::string body = "\\fields{\na\nb\nc\nd\n}\n\\entrytypes{\nt{b, <c, a>, d}\nmisc\n}\n";
  const struct {
    const char* mode;
    std::vector<int> expected;
  } cases[] = {
      {"", {}},
      {"editfields = required", {2, 4}},
      {"editfields = optional", {3, 1}},
      {"editfields = required, optional", {2, 3, 1, 4}},
      {"editfields = all", {1, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const LoadResult r =
        Load(std::string("\\parameters{\nversion = 1.3b\n") + c.mode + "\n}\n" + body + kTail);
    ASSERT_FALSE(r.exited) << r.out;
    EXPECT_EQ(EntryTypes.type[1].editFields, c.expected);
    // misc lists no fields of its own, so only "all" gives it something to edit.
    const std::vector<int> miscExpected = std::string(c.mode) == "editfields = all"
                                              ? std::vector<int>{1, 2, 3, 4}
                                              : std::vector<int>{};
    EXPECT_EQ(EntryTypes.type[2].editFields, miscExpected);
  }
}

}  // namespace
}  // namespace testing_config
}  // namespace kiplex
