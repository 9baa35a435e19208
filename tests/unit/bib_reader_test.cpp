/*
 * Checks the line reader on real files: lines come whole, whether they end in LF, CR LF or a lone
 * CR, even when longer than a read block. A test writes a file, opens a reader on it and compares
 * what comes out with what went in. Skipping to marked lines, passing lines in bulk and returning
 * to a place are held to the line count and text of plain reading.
 */
#include "store/bib_reader.h"

#include "store_fixture.h"

namespace kiplex {
namespace {

class BibReaderTest : public StoreTest {
 protected:
  // AtEnd() must turn true as soon as the last line is taken, not one failed read later: the loop
  // expects NextLine() to succeed on each round, and an empty file must be at its end straight
  // after Open().
  std::vector<std::string> ReadAll(const std::string& text, std::string& end) {
    BibReader r;
    EXPECT_EQ(r.Open(WriteFile("r.txt", text)), 0);
    std::vector<std::string> lines;
    std::string_view line;
    while (!r.AtEnd()) {
      EXPECT_TRUE(r.NextLine(line));
      lines.emplace_back(line);
    }
    EXPECT_FALSE(r.NextLine(line));
    EXPECT_EQ(r.LineCount(), static_cast<int32_t>(lines.size()));
    end = r.LineEnd();
    return lines;
  }
};

TEST_F(BibReaderTest, LinesWholeAcrossBlocksWithAnyLineEnd) {
  const std::string huge(600 * 1024, 'h');  // longer than one block
  std::string text, expectText;
  std::vector<std::string> expect;
  for (int i = 0; i < 40000; ++i) {
    expect.push_back("line " + std::to_string(i) + (i % 7 == 0 ? "\t x" : ""));
    if (i == 20000) expect.back() = huge;
  }
  // This empty line, index 40000, ends in CR LF and the line before it in LF. After a lone CR, an
  // empty line ended by LF would be read as one CR LF and be lost.
  expect.push_back("");
  expect.push_back("last, without line end");
  for (size_t i = 0; i < expect.size(); ++i)
    text += expect[i] + (i + 1 < expect.size() ? (i % 3 == 1 ? "\r\n" : i % 3 ? "\r" : "\n") : "");
  std::string end;
  EXPECT_EQ(ReadAll(text, end), expect);
  EXPECT_EQ(end, "\n");
  struct Case {
    std::string text;
    std::vector<std::string> lines;
    std::string end;
  };
  // The fourth text is cut at LF, CR LF, CR, CR, which leaves two empty lines between a and b. The
  // first line end met is the one reported, LF if there is none, and a final line end opens no
  // further line.
  for (const Case& c :
       {Case{"a\r\nb\n", {"a", "b"}, "\r\n"}, Case{"a\rb\r\rc", {"a", "b", "", "c"}, "\r"},
        Case{"a\r", {"a"}, "\r"}, Case{"a\n\r\n\rb\r", {"a", "", "", "b"}, "\n"},
        Case{"one", {"one"}, "\n"}, Case{"", {}, "\n"}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ReadAll(c.text, end), c.lines);
    EXPECT_EQ(end, c.end);
  }
}

// The lines whose first character (blanks aside, and the byte-order mark
// on the first line) is the mark, or which hold it anywhere: skipped to,
// they come with the line count and the end as reading each line gives.
TEST_F(BibReaderTest, SkippingToMarkedLinesCountsLikeReadingEach) {
  std::string text = "\xEF\xBB\xBF@first\n";
  for (int i = 0; i < 30000; ++i) {
    text += i % 5 == 0 ? "  \t@entry" + std::to_string(i) + (i % 2 ? "\r\n" : "\r")
                       : "text @ not first " + std::to_string(i) + "\n";
    if (i % 7 == 0) text += "no mark " + std::to_string(i) + (i % 2 ? "\n" : "\r");
    if (i == 12345) text += std::string(300 * 1024, 'y') + "\n";
  }
  text += "@last, without line end";
  const std::string path = WriteFile("m.txt", text);
  for (bool anywhere : {false, true}) {
    SCOPED_TRACE(anywhere ? "anywhere" : "first");
    BibReader each, skip;
    ASSERT_EQ(each.Open(path), 0);
    ASSERT_EQ(skip.Open(path), 0);
    std::string_view a, b;
    int found = 0;
    for (;;) {
      bool gotA = false;
      while (each.NextLine(a)) {
        // The byte-order mark stays in the text of the first line, so the search starts behind its
        // three bytes.
        size_t k = each.LineCount() == 1 ? 3 : 0;
        while (k < a.size() && (a[k] == ' ' || a[k] == '\t')) ++k;
        if (anywhere ? a.find('@') != std::string_view::npos : k < a.size() && a[k] == '@') {
          gotA = true;
          break;
        }
      }
      const bool gotB = anywhere ? skip.NextLineWith('@', b) : skip.NextLineStartingWith('@', b);
      ASSERT_EQ(gotA, gotB);
      // Compared on the last round too, when both searches fail: a skip that finds nothing must
      // still count the lines it ran over.
      ASSERT_EQ(each.LineCount(), skip.LineCount());
      ASSERT_EQ(each.AtEnd(), skip.AtEnd());
      if (!gotA) break;
      ASSERT_EQ(a, b);
      ++found;
    }
    // Of the 30000 numbered lines every fifth, 6000 in all, begins with the mark; the others hold
    // it further on. The ones added are the first and the last line.
    EXPECT_EQ(found, anywhere ? 1 + 30000 + 1 : 1 + 6000 + 1);
  }
}

TEST_F(BibReaderTest, LineEndsAndHeadersSplitByABlockEnd) {
  // The reader reads 256 KiB at a time; a CR LF, a lone CR or an indented
  // header is cut at one of the block ends whatever the length of the line
  // in front.
  constexpr size_t kBlock = 256 * 1024;
  // With kBlock - 1 the CR is the last byte of the first block and its LF opens the second; with
  // kBlock - 2 the cut falls behind the CR LF, with kBlock - 3 between the two blanks of the
  // header.
  for (size_t lead : {kBlock - 3, kBlock - 2, kBlock - 1, kBlock, 2 * kBlock - 2, 2 * kBlock - 1}) {
    SCOPED_TRACE(lead);
    const std::string filler(lead, 'f');
    std::string end;
    EXPECT_EQ(ReadAll(filler + "\r\n  @x\r\nz", end),
              (std::vector<std::string>{filler, "  @x", "z"}));
    EXPECT_EQ(end, "\r\n");
    EXPECT_EQ(ReadAll(filler + "\r  @x\r\rz", end),
              (std::vector<std::string>{filler, "  @x", "", "z"}));
    EXPECT_EQ(end, "\r");
    for (size_t cut : {lead - 1, lead}) {  // the header's blanks stand before and after the cut
      for (const char* lineEnd : {"\n", "\r"}) {
        const std::string text =
            std::string(cut, 'f') + lineEnd + "  @head" + lineEnd + std::string(cut, 'g') + lineEnd;
        BibReader r;
        ASSERT_EQ(r.Open(WriteFile("h.txt", text)), 0);
        std::string_view line;
        ASSERT_TRUE(r.NextLineStartingWith('@', line));
        EXPECT_EQ(line, "  @head");
        EXPECT_EQ(r.LineCount(), 2);
        EXPECT_FALSE(r.NextLineStartingWith('@', line));
        EXPECT_EQ(r.LineCount(), 3);
      }
    }
  }
}

TEST_F(BibReaderTest, ReturnToAPlaceInTheBufferOrBehindIt) {
  std::string text;
  for (int i = 1; i <= 100000; ++i) text += "line " + std::to_string(i) + "\n";  // several blocks
  BibReader r;
  ASSERT_EQ(r.Open(WriteFile("p.txt", text)), 0);
  std::string_view line;
  for (int n : {10, 40000, 99999}) {
    SCOPED_TRACE(n);
    while (r.LineCount() < n) ASSERT_TRUE(r.NextLine(line));
    const BibReader::Place place = r.Here();
    for (int k : {1, 30000}) {  // 30000 lines on, the place has left the buffer
      for (int i = 0; i < k && r.NextLine(line); ++i) {
      }
      r.ReturnTo(place);
      EXPECT_EQ(r.LineCount(), n);
      ASSERT_TRUE(r.NextLine(line));
      EXPECT_EQ(line, "line " + std::to_string(n + 1));
      r.ReturnTo(place);
    }
  }
  while (r.NextLine(line)) {
  }
  const BibReader::Place end = r.Here();
  ASSERT_EQ(r.Rewind(), 0);
  // A place taken before Rewind() still holds after it; here the jump goes forward, from the start
  // to the end.
  r.ReturnTo(end);
  EXPECT_TRUE(r.AtEnd());
  EXPECT_EQ(r.LineCount(), 100000);
}

TEST_F(BibReaderTest, RewindStartsAgain) {
  BibReader r;
  ASSERT_EQ(r.Open(WriteFile("r.txt", "one\ntwo\n")), 0);
  std::string_view line;
  ASSERT_TRUE(r.NextLine(line));
  ASSERT_TRUE(r.NextLine(line));
  EXPECT_TRUE(r.AtEnd());
  ASSERT_EQ(r.Rewind(), 0);
  EXPECT_EQ(r.LineCount(), 0);
  ASSERT_TRUE(r.NextLine(line));
  EXPECT_EQ(line, "one");
  EXPECT_NE(r.Open(dir + "/missing"), 0);
}

// Passing lines in blocks hands over the bytes exactly and counts as
// NextLine would, whatever the blocks' edges; reading goes on where it ended.
TEST_F(BibReaderTest, PassLinesCopiesExactlyAndGoesOnWhereItEnded) {
  const std::string huge(600 * 1024, 'h');
  std::string text;
  for (int i = 0; i < 30000; ++i)
    text += (i == 15000 ? huge : "line " + std::to_string(i)) + (i % 3 == 1 ? "\r\n"
                                                                 : i % 3    ? "\r"
                                                                            : "\n");
  text += "last, without line end";
  struct Case {
    int32_t count, passed;
  };
  // The long line is the 15001st, so the counts stop shortly before it and right behind it. A
  // count beyond the file is no error: INT32_MAX passes the 30001 lines there are.
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{14999, 14999}, Case{15001, 15001},
                       Case{30000, 30000}, Case{30001, 30001}, Case{INT32_MAX, 30001}}) {
    SCOPED_TRACE(c.count);
    BibReader r;
    ASSERT_EQ(r.Open(WriteFile("p.txt", text)), 0);
    std::string copied;
    EXPECT_EQ(r.PassLines(c.count, [&](std::string_view b) { copied.append(b); }), c.passed);
    EXPECT_EQ(r.LineCount(), c.passed);
    EXPECT_EQ(text.compare(0, copied.size(), copied), 0);
    std::string_view line;
    if (r.NextLine(line)) {
      // The next line, its end included, must start at byte copied.size(), so that nothing is lost
      // or handed over twice where passing stopped.
      EXPECT_EQ(std::string(r.LastLineWithEnd()),
                text.substr(copied.size(), r.LastLineWithEnd().size()));
    } else {
      EXPECT_EQ(copied, text);
      EXPECT_TRUE(r.AtEnd());
    }
    // The place where passing ended reads on from there.
    r.ReturnTo({static_cast<int64_t>(copied.size()), c.passed});
    if (r.NextLine(line)) {
      EXPECT_EQ(r.LineCount(), c.passed + 1);
      EXPECT_EQ(text.compare(copied.size(), line.size(), line), 0);
    }
  }
}

}  // namespace
}  // namespace kiplex
