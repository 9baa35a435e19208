/*
 * Checks how MatchPattern evaluates a search pattern against one entry. The fixture fills both by
 * hand instead of parsing them: Set writes field values into the entry, while Term and Op append
 * to the pattern's token list in postfix order, operands before their operator. Since both only
 * append, a test starts each new pattern by resetting p to Pattern{}.
 */
#include "bib/pattern.h"

#include "fresh_globals.h"
#include "store_fixture.h"

namespace kiplex {
namespace {

class PatternTest : public FreshGlobalsTest {
 protected:
  Entry e;
  Pattern p;
  void SetUp() override {
    // The fields are declared first because Set and Term look up their numbers by name.
    DeclareStandardFields();
    e = Entry{};
    e.label = "Doe84";
    Set("author", "J. Q. Doe");
    Set("year", "1989");
    Set("title", "Numbers 1989 and Words");
    p = Pattern{};
  }
  // Takes a new slot on every call and points the field at it, so setting a field twice makes the
  // later value the current one. The name must be a declared field.
  void Set(const std::string& name, const std::string& value) {
    const int slot = e.NewSlot();
    e.slotName[slot] = name;
    e.slotValue[slot] = value;
    e.slotOf[FieldNumber(name)] = slot;
  }
  // Appends a term over the fields (names; "" = the entry name).
  void Term(const std::string& text, std::initializer_list<const char*> fields) {
    // Terms and tokens are counted from 1. A token holds either a term's number or an operator
    // code.
    const int t = ++p.termCount;
    p.tokens[++p.tokenCount] = static_cast<int8_t>(t);
    p.SetTerm(t, text);
    for (const char* f : fields)
      p.fieldLists[t][++p.fieldCounts[t]] = static_cast<uint8_t>(*f ? FieldNumber(f) : 0);
    // Counts the operands left while evaluating: a term adds one, a binary operator turns two into
    // one, and kTokenNot keeps the count. Two terms, And, Not gives 1, 2, 1, 1.
    ++p.stackDepth;
    p.on = true;
  }
  void Op(int8_t op) {
    p.tokens[++p.tokenCount] = op;
    if (op != kTokenNot) --p.stackDepth;
  }
  bool Match() { return MatchPattern(e, p); }
};

TEST_F(PatternTest, EmptyOrOffMatchesEverything) {
  EXPECT_TRUE(Match());
  Term("absent", {"author"});
  EXPECT_FALSE(Match());
  p.on = false;
  EXPECT_TRUE(Match());
}

TEST_F(PatternTest, CaseFolding) {
  Term("doe", {"author"});
  EXPECT_TRUE(Match());
  // The flag changes after the term was set, so folding has to follow its value at match time.
  p.ignoreCase = false;
  EXPECT_FALSE(Match());
  p.SetTerm(1, "Doe");
  EXPECT_TRUE(Match());
}

TEST_F(PatternTest, CaseFoldingOfLettersBeyondAscii) {
  const struct {
    const char* term;
    const char* value;
    bool folded, respected;  // matches with case ignored, with case respected
  } cases[] = {
      {"GÓMEZ", "José Gómez", true, false},
      {"gómez", "JOSÉ GÓMEZ", true, false},
      {"Gómez", "José Gómez", true, true},
      {"GOMEZ", "José Gómez", false, false},  // accents still count
      {"ŁÓDŹ", "łódź", true, false},          // capitals on odd codes
      {"ĀĞŐ", "āğő", true, false},            // capitals on even codes
      {"ΑΘΗΝΑ", "Αθηνα", true, false},
      {"МОСКВА", "Москва", true, false},
      {"ЁЖ", "ёж", true, false},
      {"ÿ", "Ÿ", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.term) + " in " + c.value);
    p = Pattern{};
    e = Entry{};
    Set("author", c.value);
    Term(c.term, {"author"});
    EXPECT_EQ(Match(), c.folded);
    p.ignoreCase = false;
    EXPECT_EQ(Match(), c.respected);
  }
}

TEST_F(PatternTest, FieldListsAndEntryName) {
  Term("doe", {});
  EXPECT_FALSE(Match());  // no fields: false
  p = Pattern{};
  Term("doe", {"note"});
  EXPECT_FALSE(Match());  // the only field is absent
  p = Pattern{};
  // One matching field is enough: the absent note does not stop author from being searched.
  Term("doe", {"note", "author"});
  EXPECT_TRUE(Match());
  p = Pattern{};
  Term("doe8", {""});
  EXPECT_TRUE(Match());  // the entry name
}

TEST_F(PatternTest, NumericFields) {
  const struct {
    const char* term;
    bool match;
  } cases[] = {{"1985-1990", true},  {"1985,1990", true}, {"1985 to 1990", true},
               {"1989", true},       {"1991", false},     {"198", false},
               {"1990-1995", false}, {"abc", false},      {"+1989.0", true}};
  // The year 1989 is compared as a number, so 198 fails although it is part of the text, and
  // +1989.0 matches by value.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.term);
    p = Pattern{};
    Term(c.term, {"year"});
    EXPECT_EQ(Match(), c.match);
  }
  // Not a num field: "198" is a text test there.
  p = Pattern{};
  Term("198", {"title"});
  EXPECT_TRUE(Match());
  // A term that is no number falls back to a text test on the num field.
  Set("year", "circa 1989");
  p = Pattern{};
  Term("circa", {"year"});
  EXPECT_TRUE(Match());
}

TEST_F(PatternTest, NotOfAnd) {
  const struct {
    const char* a;
    const char* b;
    bool match;
  } cases[] = {
      {"doe", "words", false}, {"doe", "zzz", true}, {"zzz", "words", true}, {"zzz", "yyy", true}};
  for (const auto& c : cases) {
    p = Pattern{};
    Term(c.a, {"author"});
    Term(c.b, {"title"});
    Op(kTokenAnd);
    // Negates the result of And: doe and words both match, giving false, while a miss on either
    // side gives true.
    Op(kTokenNot);
    EXPECT_EQ(Match(), c.match) << c.a << " " << c.b;
  }
  p = Pattern{};
  Term("zzz", {"author"});
  Term("words", {"title"});
  Op(kTokenOr);
  EXPECT_TRUE(Match());
}

TEST_F(PatternTest, LongValuesAreSearchedWhole) {
  std::string abstract(600, 'a');
  // Both replacements keep the length at 600. The first marker lies well inside the value and the
  // second ends exactly at its last character, so a search that stops early misses one.
  abstract.replace(250, 10, "StraddleXY");  // characters 251..260
  abstract.replace(590, 10, "TheVeryEnd");
  Set("abstract", abstract);
  for (const char* t : {"straddlexy", "theveryend"}) {
    p = Pattern{};
    Term(t, {"abstract"});
    EXPECT_TRUE(Match()) << t;
  }
  p = Pattern{};
  Term("nothere", {"abstract"});
  EXPECT_FALSE(Match());
}

}  // namespace
}  // namespace kiplex
