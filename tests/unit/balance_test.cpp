#include "bib/balance.h"

#include <gtest/gtest.h>

#include <random>

#include "scripted_reporter.h"
#include "store/write_check.h"
#include "text/text.h"

namespace kiplex {
namespace {

struct CheckCase {
  const char* value;
  bool balanced;
  bool hasQuote;
};

TEST(IsBalanced, PlainAndRawValues) {
  const CheckCase cases[] = {
      {"", true, false},
      {"Smith, J.", true, false},
      {"A {B} C", true, false},
      {"{{a}b}", true, false},
      {"a{b", false, false},
      {"a}b", false, false},
      {"a}b{c", false, false},  // equal counts, but the "}" closes nothing
      {"a\\{b", false, false},  // BibTeX counts an escaped brace all the same
      {"a\\{b\\}", true, false},
      {"a\\}b}", false, false},
      {"a\\\\}", false, false},  // an escaped backslash does not hide the brace
      {"say \"hi\"", true, true},
      {"\\\"quoted\\\"", true, true},  // BibTeX would end a quoted value there
      {"{\\\"o}", true, false},        // inside braces it would not
      {"@jan", true, false},
      {"@\"A\" # {B}", true, false},
      {"@{a\"b}", true, false},  // a double quote inside braces is neutral
      {"@\"a{b}c\"", true, false},
      {"@\"abc", false, false},
      {"@{abc", false, false},
      {"@jan}", false, false},     // a bare "}" would end the entry
      {"@\"a}", false, false},     // a "}" cannot end a quoted group
      {"@\"a\\\"", false, false},  // the escaped quote does not close
      {"@jan, 1", false, false},   // a bare "," or ")" would end the field
      {"@x \\,", false, false},    // BibTeX does not hide it behind a backslash
      {"@x)", false, false},
      {"@{a, b} # \"c)\"", true, false},
      {"@", true, false},
  };
  for (const CheckCase& c : cases) {
    const BalanceCheck check = IsBalanced(c.value);
    EXPECT_EQ(check.balanced, c.balanced) << c.value;
    EXPECT_EQ(check.hasQuote, c.hasQuote) << c.value;
  }
}

struct RepairCase {
  const char* value;
  size_t limit;
  const char* shortForm;
  const char* longForm;
};

TEST(RepairBalance, ShortFormOpensAtTheFrontLongFormDeletes) {
  const size_t none = std::string::npos;
  const RepairCase cases[] = {
      {"balanced {x}", none, "balanced {x}", "balanced {x}"},
      {"a{b", none, "a{b}", "a{b}"},
      {"a{{b", none, "a{{b}}", "a{{b}}"},
      {"a}b", none, "{a}b", "ab"},
      {"}}x", none, "{{}}x", "x"},
      {"a}b{c", none, "{a}b{c}", "ab{c}"},
      {"a\\{b{", none, "a\\{b{}\\}", "a\\{b{}\\}"},
      // BibTeX counts \{ and \}: an open one is closed as it was opened,
      // a stray one goes, and where the limit stops a closer all of them go.
      {"Thi\\{'ebaux", none, "Thi\\{'ebaux\\}", "Thi\\{'ebaux\\}"},
      {"a\\}b", none, "ab", "ab"},
      {"{a\\}", none, "{a}", "{a}"},
      {"ab\\{", 4, "ab", "ab"},
      {"a{b\\", none, "a{b\\\\}", "a{b\\\\}"},  // the closer must not be escaped
      // At the limit nothing is added: what cannot be matched goes.
      {"ab{", 3, "ab", "ab"},
      {"x}y", 3, "xy", "xy"},
      {"{a}}{b", 6, "{a}b", "{a}{b}"},
      {"}@x{", std::string::npos, "{}@x{}", "@x{}"},  // a plain value turned raw
      // Raw values.
      {"@\"abc", none, "@\"abc\"", "@\"abc\""},
      {"@\"a{b", none, "@\"a{b}\"", "@\"a{b}\""},
      {"@{a", none, "@{a}", "@{a}"},
      {"@jan}", none, "@jan", "@jan"},
      {"@\"a}b", none, "@\"a\"b", "@\"a\"b"},
      {"@\"ab", 4, "@ab", "@ab"},
      // A "," or ")" that a repair leaves bare goes in a group of its own.
      {"@\\\"P\", i = \"2\", u = \"h\",", none, "@\\P{,} i = 2{,} u = h{,}",
       "@\\P{,} i = 2{,} u = h{,}"},
      {"@a, b\\, c)", none, "@a{,} b{\\,} c{)}", "@a{,} b{\\,} c{)}"},
      {"@a, b", 4, "@a b", "@a b"},
  };
  for (const RepairCase& c : cases) {
    std::string s = c.value;
    RepairBalance(s, c.limit);
    EXPECT_EQ(s, c.shortForm) << c.value;
    std::string l = c.value;
    RepairLongBalance(l, c.limit);
    EXPECT_EQ(l, c.longForm) << c.value;
  }
}

TEST(RepairBalance, KeepsUtf8WholeAndCountsCharactersForTheLimit) {
  std::string s = "Gödel{";  // six characters, seven bytes
  RepairBalance(s, 7);
  EXPECT_EQ(s, "Gödel{}");
  s = "Gödel{";
  RepairBalance(s, 6);
  EXPECT_EQ(s, "Gödel");
}

// Whatever the text, the repair leaves it balanced, and never longer than
// the limit when it was within it.
TEST(RepairBalance, AlwaysEndsBalancedWithinTheLimit) {
  std::mt19937 rng(7);
  const char alphabet[] = {'{', '}', '"', '\\', 'a', ' ', '@', ','};
  for (int round = 0; round < 20000; ++round) {
    std::string v;
    const int len = static_cast<int>(rng() % 12);
    for (int i = 0; i < len; ++i) v += alphabet[rng() % sizeof alphabet];
    const size_t limit = (round % 3 == 0) ? std::string::npos : v.size() + rng() % 3;
    for (bool longForm : {false, true}) {
      std::string r = v;
      if (longForm) RepairLongBalance(r, limit);
      else RepairBalance(r, limit);
      EXPECT_TRUE(IsBalanced(r).balanced) << "[" << v << "] -> [" << r << "]";
      if (limit != std::string::npos) {
        EXPECT_LE(r.size(), limit) << v;
      }
      if (IsBalanced(v).balanced) {
        EXPECT_EQ(r, v);
      }
    }
  }
}

// ---- Values on their way into a file -----------------------------------------

TEST(BalanceForWriting, ABalancedValuePassesWithoutABox) {
  ScriptedReporter reporter;
  std::string value = "say {\\\"}hi";
  const BalanceCheck check = BalanceForWriting(value, false, reporter);
  EXPECT_TRUE(check.balanced);
  EXPECT_FALSE(check.hasQuote);
  value = "say \"hi\"";
  EXPECT_TRUE(BalanceForWriting(value, false, reporter).hasQuote);
  EXPECT_TRUE(reporter.unbalanced.empty());
}

TEST(BalanceForWriting, AnUnbalancedValueIsShownThenRepaired) {
  ScriptedReporter reporter;
  std::string value = "a{b\"c";
  const BalanceCheck check = BalanceForWriting(value, false, reporter);
  EXPECT_EQ(reporter.unbalanced, std::vector<std::string>{"a{b\"c"});
  EXPECT_EQ(value, "a{b\"c}");
  EXPECT_TRUE(check.balanced);
  EXPECT_TRUE(check.hasQuote);
}

// Past 255 characters a stray "}" is deleted rather than matched.
TEST(BalanceForWriting, ALongValueIsShownWholeAndRepairedByDeleting) {
  ScriptedReporter reporter;
  std::string value = "}" + std::string(299, 'x');
  BalanceForWriting(value, false, reporter);
  EXPECT_EQ(reporter.unbalanced, std::vector<std::string>{"}" + std::string(299, 'x')});
  EXPECT_EQ(value, std::string(299, 'x'));
}

TEST(BalanceForWriting, ALoneBackslashAtTheEndWouldEscapeTheDelimiter) {
  ScriptedReporter reporter;
  std::string value = "C:\\";
  EXPECT_TRUE(BalanceForWriting(value, false, reporter).balanced);
  EXPECT_EQ(value, "C:\\\\");
  EXPECT_EQ(reporter.unbalanced.size(), 1u);
  std::string raw = "@jan\\";  // bare text: nothing follows it inside a group
  BalanceForWriting(raw, true, reporter);
  EXPECT_EQ(raw, "@jan\\");
  EXPECT_EQ(reporter.unbalanced.size(), 1u);
}

// A braced or quoted value read from a file may begin with "@": it is text,
// checked and repaired as such, not as a raw value.
TEST(BalanceForWriting, ADelimitedValueThatBeginsWithTheRawMarkIsPlainText) {
  ScriptedReporter reporter;
  std::string delimited = "@a}b";
  BalanceForWriting(delimited, false, reporter);
  EXPECT_EQ(delimited, "{@a}b");
  std::string raw = "@a}b";
  BalanceForWriting(raw, true, reporter);
  EXPECT_EQ(raw, "@ab");
}

}  // namespace
}  // namespace kiplex
