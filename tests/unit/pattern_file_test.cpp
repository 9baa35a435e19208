/*
 * Checks how a saved pattern is loaded: the layout of its 7355-byte record, the search for the
 * file, the refusal of records that contradict themselves, and the questions asked after a
 * failure. HandWrittenRecord sets the bytes without using the encoder, so the tests have a record
 * to hold against both the loader and EncodePatternRecord. The temporary directory made in SetUp
 * holds the files that a test writes with Save. A test that expects an error box must arrange for
 * its closing before it calls LoadPattern, because the box waits for a key within that call.
 */
#include "pattern/pattern_file.h"

#include <fstream>

#include "headless_fixture.h"
#include "store_fixture.h"

namespace kiplex {
namespace {

// A record as a file holds it, put together byte by byte: author (field 1)
// contains "Knuth", or the entry name contains "taocp", and not year 1970-1979.
std::vector<uint8_t> HandWrittenRecord() {
  std::vector<uint8_t> r(7355, 0xAA);  // unused bytes hold whatever they held
  // Operators follow their values: 1 2 OR 3 NOT AND, with 0xFF for OR, 0xFD for NOT and 0xFE for
  // AND. The depth runs 1, 2, 1, 2, 2, 1, and the final 1 is the stack depth stored further down.
  const uint8_t tokens[] = {1, 2, 0xFF, 3, 0xFD, 0xFE};
  for (size_t i = 0; i < sizeof tokens; ++i) r[i] = tokens[i];
  r[25] = 1;  // field counts of terms 1..3
  r[26] = 1;
  r[27] = 1;
  const char* texts[] = {"Knuth", "taocp", "1970-1979"};
  for (int t = 0; t < 3; ++t) {
    const std::string s = texts[t];
    // Each text has 256 bytes, its length first and then its characters. The 25 places reach from
    // 50 to 50 + 25 * 256 = 6450, where the field lists begin.
    r[50 + t * 256] = static_cast<uint8_t>(s.size());
    for (size_t k = 0; k < s.size(); ++k) r[50 + t * 256 + 1 + k] = static_cast<uint8_t>(s[k]);
  }
  // Each term has 36 bytes of field numbers, so 25 lists end at 6450 + 25 * 36 = 7350, the place
  // of the token count.
  r[6450 + 0 * 36] = 1;  // term 1: author
  r[6450 + 1 * 36] = 0;  // term 2: the entry name
  r[6450 + 2 * 36] = 4;  // term 3: year
  r[7350] = 6;           // tokens
  r[7351] = 3;           // terms
  r[7352] = 1;           // stack depth
  r[7353] = 0;           // saved while off
  r[7354] = 1;           // case not respected
  return r;
}

class PatternFileTest : public HeadlessTest {
 protected:
  std::string dir;
  Pattern p;
  std::vector<std::string> errors;

  void SetUp() override {
    HeadlessTest::SetUp();
    DeclareStandardFields();
    // mkdtemp writes the final name over the X characters, so this has to be an array that can be
    // changed.
    char tmpl[] = "/tmp/kiplex-ptn-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    p = Pattern{};
  }
  void TearDown() override {
    ASSERT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
    HeadlessTest::TearDown();
  }
  std::string Save(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir + "/" + name;
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  // Each error box is read and closed with Enter.
  void ExpectErrorBox() {
    // One call deals with one box, so a test makes as many calls as it expects boxes.
    WhileWaiting([this] {
      std::string text;
      for (int r = 1; r <= kScreenRows; ++r) text += Row(r) + "\n";
      errors.push_back(text);
      term.PushKeys("\r");
    });
  }
};

TEST_F(PatternFileTest, HandWrittenFileLoadsByteForByte) {
  const std::vector<uint8_t> bytes = HandWrittenRecord();
  const std::string path = Save("knuth.ptn", bytes);
  ASSERT_TRUE(LoadPattern(p, dir + "/knuth", nullptr));  // ".ptn" is added
  EXPECT_EQ(p.tokenCount, 6);
  EXPECT_EQ(p.termCount, 3);
  EXPECT_EQ(p.tokens[3], kTokenOr);
  EXPECT_EQ(p.tokens[5], kTokenNot);
  EXPECT_EQ(p.tokens[6], kTokenAnd);
  EXPECT_EQ(p.Term(3), "1970-1979");
  EXPECT_EQ(p.fieldLists[3][1], 4);
  EXPECT_TRUE(p.on);  // a loaded pattern with tokens is on
  EXPECT_TRUE(p.ignoreCase);
  // Encoding the loaded pattern must give the same bytes again, the 0xAA filler included, so
  // loading has to carry unused bytes along. Just the switch differs, because loading turned the
  // pattern on.
  PatternRecord again = EncodePatternRecord(p);
  again[7353] = 0;  // the file was saved while off
  EXPECT_TRUE(std::equal(again.begin(), again.end(), bytes.begin()));

  Entry e;
  e.label = "x";
  const int slot = e.NewSlot();
  e.slotValue[slot] = "D. E. KNUTH";
  e.slotOf[1] = slot;
  // The author matches without regard to case, and with no year the third term is false, so its
  // NOT is true. Once the year is 1973 that term becomes true, and the AND fails.
  EXPECT_TRUE(MatchPattern(e, p));
  const int y = e.NewSlot();
  e.slotValue[y] = "1973";
  e.slotOf[4] = y;
  EXPECT_FALSE(MatchPattern(e, p));
}

TEST_F(PatternFileTest, FoundAlongTexInputs) {
  Save("along.ptn", HandWrittenRecord());
  // The directories are separated by semicolons, and one that does not exist is passed over.
  Params.texInputs = "/nonexistent/;" + dir + "/";
  EXPECT_TRUE(LoadPattern(p, "along", nullptr));
  EXPECT_EQ(p.termCount, 3);
}

TEST_F(PatternFileTest, DamagedRecordsAreRefused) {
  // Each case changes one byte so that one rule is broken. The limits are passed by one: 26 tokens
  // or terms where 25 fit, 37 fields or field number 37 where 36 is the highest. Term 4 is named
  // while there are three, and an operator in first place finds no values.
  const struct {
    const char* what;
    size_t at;
    uint8_t value;
  } damage[] = {
      {"too many tokens", 7350, 26},        {"too many terms", 7351, 26},
      {"term past the count", 3, 4},        {"unknown token", 0, 0x80},
      {"operator without values", 0, 0xFE}, {"too many fields", 25, 37},
      {"field number past 36", 6450, 37},   {"stack depth not left", 7352, 2},
      {"stack depth wrong", 7352, 0},       {"switch not a boolean", 7354, 2},
  };
  Pattern before;
  before.SetTerm(1, "kept");
  before.termCount = 1;
  for (const auto& d : damage) {
    SCOPED_TRACE(d.what);
    std::vector<uint8_t> bytes = HandWrittenRecord();
    bytes[d.at] = d.value;
    const std::string path = Save("bad.ptn", bytes);
    // Every case starts from the same pattern, which a refused record must leave as it was.
    p = before;
    errors.clear();
    ExpectErrorBox();
    EXPECT_FALSE(LoadPattern(p, path, nullptr));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(" Unable to read from \"" + path + "\"! "), std::string::npos);
    EXPECT_EQ(p.Term(1), "kept");
    EXPECT_EQ(p.termCount, 1);
  }
}

TEST_F(PatternFileTest, ShortFileIsRefusedThenAnotherNameAsked) {
  std::vector<uint8_t> bytes = HandWrittenRecord();
  // At 7354 bytes the record lacks just its last byte.
  bytes.pop_back();
  const std::string shortPath = Save("short.ptn", bytes);
  const std::string goodPath = Save("good.ptn", HandWrittenRecord());
  std::vector<std::pair<std::string, int>> asked;
  ExpectErrorBox();
  ExpectErrorBox();
  // The first answer leads to a missing file and the second to a good one, so two boxes appear
  // before the load succeeds.
  const bool loaded = LoadPattern(p, shortPath, [&](const std::string& preset, int row) {
    asked.push_back({preset, row});
    return asked.size() == 1 ? dir + "/missing" : goodPath;
  });
  EXPECT_TRUE(loaded);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find(" Unable to read from \"" + shortPath + "\"! "), std::string::npos);
  EXPECT_NE(errors[1].find(" File \"" + dir + "/missing.ptn\" not found! "), std::string::npos);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], std::make_pair(shortPath, 10));  // preset with the name last tried
  EXPECT_EQ(p.termCount, 3);
}

TEST_F(PatternFileTest, EmptyAnswerLoadsNothing) {
  p.termCount = 2;
  EXPECT_FALSE(LoadPattern(p, "", [](const std::string&, int row) {
    // With no name given the question comes at once, on row 21 and not on row 10 as after a failed
    // file. An empty answer ends the load and leaves the pattern alone.
    EXPECT_EQ(row, 21);
    return std::string();
  }));
  EXPECT_EQ(p.termCount, 2);
}

}  // namespace
}  // namespace kiplex
