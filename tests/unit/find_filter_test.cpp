// Find's test of an entry's bytes: it lets through every entry whose
// decoded key or fields hold the text, however the bytes spell it, and
// passes over the ones whose letters cannot make it.
#include "store/find_filter.h"

#include <gtest/gtest.h>

#include <vector>

#include "bib/tex_text.h"
#include "fresh_globals.h"
#include "store/wide_vectors.h"

namespace kiplex {
namespace {

class FindFilterTest : public FreshGlobalsTest {
 protected:
  // The bytes given in pieces, as reading hands them over.
  bool MayHold(const std::string& text, const std::vector<std::string>& pieces) {
    const FindText find(text, macros);
    FindFilter filter(find);
    filter.Start();
    for (const std::string& piece : pieces) filter.Passed(piece);
    return !filter.CannotMatch();
  }
  StringMacroTable macros;  // the @string macros the texts looked for know
};

TEST_F(FindFilterTest, LetsThroughEverySpellingOfTheText) {
  struct Case {
    const char* text;
    std::initializer_list<std::string> pieces;
  } cases[] = {
      {"gomez", {"@book{k, author = {G{\\'o}mez}}\n"}},
      {"gomez", {"@book{k, author = {G\\'omez}}\n"}},
      {"gomez", {"@book{k, author = {G\xc3\xb3mez}}\n"}},
      {"gomez", {"@book{k, author = {Go\xcc\x81mez}}\n"}},  // o and a combining accent
      {"Gómez", {"@book{k, author = {GOMEZ}}\n"}},
      {"strasse", {"@book{k, title = {Stra\\ss e}}\n"}},
      {"strasse", {"@book{k, title = {Stra\xc3\x9f" "e}}\n"}},
      {"angstrom", {"@book{k, title = {\\AA ngstr\\\"om}}\n"}},
      {"bayesian", {"@book{k, title = {{B}ayesian}}\n"}},
      {"kosice", {"@book{k, address = {Ko\\v{s}ice}}\n"}},
      {"francais", {"@book{k, title = {Fran\\c{c}ais}}\n"}},
      {"d. e. knuth", {"@book{k, author = {D.~E.~Knuth}}\n"}},
      {"1-10", {"@book{k, pages = {1--10}}\n"}},
      {"c1-key", {"@book{c1-key, title = {x}}\n"}},  // the key
      // a text running from one piece into the next
      {"donald knuth", {"@book{k, author = {Donald\n", "   Knuth}}\n"}},
      {"gomez", {"@book{k, author = {G{\\'o}", "mez}}\n"}},
      // the rarest letters of the text behind a special letter's name
      {"aequator", {"@book{k, title = {\\ae quator}}\n"}},
      {"euvre", {"@book{k, title = {\\OE uvres}}\n"}},  // from a special letter's middle
  };
  // Each also behind a long field, so that the sixteen-byte search meets it.
  const std::string note = " note = {" + std::string(70, 'x') + "},\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + std::string(" in ") + *c.pieces.begin());
    EXPECT_TRUE(MayHold(c.text, c.pieces));
    std::vector<std::string> padded(c.pieces);
    padded.front().insert(padded.front().find(',') + 1, note);
    EXPECT_TRUE(MayHold(c.text, padded)) << padded.front();
  }
}

// The 32-byte search, where the processor has it, decides every entry as
// the 16-byte search does, wherever in a block the text, its anchor or the
// byte after the anchor stands (and in the last bytes, which both search
// alike).
TEST_F(FindFilterTest, TheWideSearchDecidesAsTheNarrowOne) {
  struct Case {
    const char* text;
    const char* bytes;
    bool holds;  // the entry's decoded fields hold the text
  } cases[] = {
      {"gomez", "author = {G{\\'o}mez}", true},
      {"gomez", "author = {G\xc3\xb3mez}", true},
      {"gomez", "author = {Go\xcc\x81mez}", true},
      {"strasse", "title = {Stra\\ss e}", true},
      {"strasse", "title = {Stra\303\237e}", true},
      {"angstrom", "title = {\\AA ngstr\\\"om}", true},
      {"bayesian", "title = {{B}ayesian}", true},
      {"kosice", "address = {Ko\\v{s}ice}", true},
      {"d. e. knuth", "author = {D.~E.~Knuth}", true},
      {"1-10", "pages = {1--10}", true},
      {"euvre", "title = {\\OE uvres}", true},
      {"qzxwvq", "title = {QZXWVQ}", true},
      // the anchor (the rarest letters) spelled by a UTF-8 character or a
      // special letter's name
      {"über", "title = {\303\234ber}", true},
      {"ssb", "title = {\\ss b}", true},
      {"etaoin", "title = {Et{a}o\\i n}", true},
      {"gomez", "author = {Gomes}, title = {Mez}", false},
      {"knuth", "author = {Knud Thomsen}", false},
      {"angstrom", "title = {Angst rum}", false},
      {"qzxwvq", "title = {qzxwv q}", false},
      {"etaoin", "title = {etaoi-n eta oin}", false},
  };
  for (const Case& c : cases) {
    for (size_t pad = 0; pad < 70; ++pad) {
      const std::vector<std::string> pieces = {
          "@book{k,\n", " note = {" + std::string(pad, 'x') + "}, " + c.bytes + ",\n",
          std::string(pad % 40, 'y') + "}\n"};
      WideVectorsAllowed() = false;
      const bool narrow = MayHold(c.text, pieces);
      WideVectorsAllowed() = true;
      const bool wide = MayHold(c.text, pieces);
      EXPECT_EQ(wide, narrow) << c.text << " in " << c.bytes << " after " << pad;
      if (c.holds) {
        EXPECT_TRUE(wide) << c.text << " in " << c.bytes << " after " << pad;
      }
    }
  }
}

TEST_F(FindFilterTest, PassesOverEntriesWhoseLettersCannotMakeTheText) {
  struct Case {
    const char* text;
    std::initializer_list<std::string> pieces;
  } cases[] = {
      {"gomez", {"@book{k, author = {Gomes}, title = {Mez}}\n"}},
      {"knuth", {"@book{k, author = {Knud Thomsen}}\n"}},
      {"strasse", {"@book{k, title = {Strabe}}\n"}},
      {"angstrom", {"@book{k, title = {Angst rum}}\n"}},
      // the text's end stands, its start not, in this piece or the one before
      {"donald knuth", {"@book{k, author = {Ronald Knuth}}\n"}},
      {"donald knuth", {"@book{k, author = {Ronald\n", "   Knuth}}\n"}},
  };
  for (const Case& c : cases)
    EXPECT_FALSE(MayHold(c.text, c.pieces)) << c.text << " in " << *c.pieces.begin();
}

TEST_F(FindFilterTest, AnEntryNamingAMacroWhoseTextHoldsItIsLetThrough) {
  macros.Note("@string{jcl = {Journal of Computational Linguistics}}");
  EXPECT_TRUE(MayHold("computational", {"@article{k, journal = jcl}\n"}));
  EXPECT_TRUE(MayHold("february", {"@article{k, month = feb}\n"}));
  EXPECT_FALSE(MayHold("computational", {"@article{k, journal = other}\n"}));
}

}  // namespace
}  // namespace kiplex
