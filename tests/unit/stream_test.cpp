/*
 * Tests byte streams on disk and in two memory pools, and the buffered text stream laid over them.
 * The parameterised suite runs the same steps on all three kinds, so they must agree on positions,
 * truncation and errors. An error sticks to a stream and passes from the base to the text layer,
 * where it becomes a numeric I/O result. Writes are buffered, so a failure may show only when the
 * text is flushed or closed. The remaining tests check pool accounting and how MakeStream chooses
 * a kind or fails.
 */
#include "files/stream.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "faulty_filesystem.h"
#include "files/filenames.h"
#include "files/io_error.h"
#include "fresh_globals.h"
#include "host/filesystem.h"
#include "host/memory_pool.h"
#include "temp_dir.h"

namespace kiplex {
namespace {

using testing_files::ReadFile;
using testing_files::TempDir;
using testing_files::WriteFile;

// Leaves the position at the end. The stream must be free of errors: a failed one reports size -1,
// which as an unsigned length would make the string constructor throw.
std::string ReadAll(Stream& s) {
  s.Seek(0);
  std::string bytes(static_cast<size_t>(s.GetSize()), '\0');
  s.Read(bytes.data(), bytes.size());
  return bytes;
}

void Put(Stream& s, const std::string& bytes) { s.Write(bytes.data(), bytes.size()); }

// The same byte-stream behaviour on every kind of stream.
class EveryStream : public FreshGlobalsTestWithParam<const char*> {
 protected:
  // Any parameter other than the two pool names gives a disk stream. Its file lies in dir_, which
  // outlives the stream because the test body's locals go first.
  std::unique_ptr<Stream> Make() {
    std::string kind = GetParam();
    if (kind == "xms") return std::make_unique<XmsStream>(0, XmsFreeBytes());
    if (kind == "ems") return std::make_unique<EmsStream>(2048);
    return std::make_unique<DiskStream>(dir_.Path("stream.aux"));
  }
  TempDir dir_;
};

TEST_P(EveryStream, WriteSeekTruncateAndRead) {
  auto s = Make();
  ASSERT_EQ(s->Status(), kStreamOk);
  Put(*s, "hello world");
  EXPECT_EQ(s->GetPos(), 11);
  s->Seek(3);
  // Six bytes replace positions 3 to 8, turning "hello world" into "helLO WORld" with the length
  // still 11. Reading five from position 6 then gives "WORld".
  Put(*s, "LO WOR");  // overwrites in the middle
  s->Seek(6);
  char five[5];
  s->Read(five, 5);
  EXPECT_EQ(std::string(five, 5), "WORld");
  s->Seek(11);
  Put(*s, "!");  // extends at the end
  EXPECT_EQ(ReadAll(*s), "helLO WORld!");
  // Truncate cuts at the current position, and ReadAll has just left that at the end, so the seek
  // must come first.
  s->Seek(5);
  s->Truncate();
  EXPECT_EQ(s->GetSize(), 5);
  EXPECT_EQ(ReadAll(*s), "helLO");
  EXPECT_EQ(s->Status(), kStreamOk);
}

TEST_P(EveryStream, ReadingPastTheEndFailsAndTheStreamStops) {
  auto s = Make();
  Put(*s, "abc");
  s->Seek(1);
  char buffer[3];
  // Only two bytes remain after position 1, so asking for three is an error, not a short read.
  // From then on writes and seeks have no effect, and size and position read as -1.
  s->Read(buffer, 3);
  EXPECT_EQ(s->Status(), kStreamReadError);
  Put(*s, "more");  // does nothing now
  s->Seek(0);
  EXPECT_EQ(s->Status(), kStreamReadError);
  EXPECT_EQ(s->GetSize(), -1);
  EXPECT_EQ(s->GetPos(), -1);
}

TEST_P(EveryStream, SeekingPastTheEndIsAReadError) {
  auto s = Make();
  Put(*s, "abc");
  // Position 3, just past the last byte, would still be valid, as that is where appending starts.
  // ErrorInfo holds the position asked for.
  s->Seek(4);
  EXPECT_EQ(s->Status(), kStreamReadError);
  EXPECT_EQ(s->ErrorInfo(), 4);
}

TEST_P(EveryStream, TextLinesOfAnyLengthComeBackWhole) {
  TextStream text(Make(), "text");
  std::string longLine(100000, 'x');
  longLine += "end";
  ASSERT_EQ(text.Rewrite(), 0);
  EXPECT_EQ(text.WriteLine("first"), 0);
  EXPECT_EQ(text.WriteLine(longLine), 0);
  EXPECT_EQ(text.WriteLine(""), 0);
  // Covers three line ends: "\r\n" is removed whole, a lone "\r" stays in the line as data, and
  // "last" comes back although nothing ends it.
  EXPECT_EQ(text.WriteText("dos\r\nlone\rcr\nlast"), 0);
  EXPECT_EQ(text.Close(), 0);

  ASSERT_EQ(text.Reset(), 0);
  std::vector<std::string> lines;
  while (!text.Eof()) {
    std::string line;
    ASSERT_EQ(text.ReadLine(line), 0);
    lines.push_back(line);
  }
  std::vector<std::string> expected = {"first", longLine, "", "dos", "lone\rcr", "last"};
  EXPECT_EQ(lines, expected);
  std::string atEnd = "junk";
  // Reading at the end is no error: it returns 0 and empties the string, so callers must ask Eof
  // to tell this from an empty line.
  EXPECT_EQ(text.ReadLine(atEnd), 0);
  EXPECT_EQ(atEnd, "");
}

TEST_P(EveryStream, AppendContinuesAfterTheLastByte) {
  TextStream text(Make(), "text");
  text.Rewrite();
  text.WriteLine("one");
  text.WriteText("tw");
  text.Close();
  // Append must not start a new line: "tw" and "o" have to join into "two".
  ASSERT_EQ(text.Append(), 0);
  text.WriteLine("o");
  text.Close();
  EXPECT_EQ(ReadAll(text), "one\ntwo\n");
}

TEST_P(EveryStream, RewriteDropsTheOldContent) {
  TextStream text(Make(), "text");
  text.Rewrite();
  text.WriteLine("a much longer first version");
  text.Close();
  // The old text is 28 bytes and the new one 6, so without dropping the content its tail would
  // follow "short".
  text.Rewrite();
  text.WriteLine("short");
  text.Close();
  EXPECT_EQ(ReadAll(text), "short\n");
}

TEST_P(EveryStream, TextPositionCountsBufferedBytes) {
  TextStream text(Make(), "text");
  text.Rewrite();
  text.WriteLine("abc");
  EXPECT_EQ(text.GetPos(), 4);  // still in the buffer
  text.WriteLine("def");
  EXPECT_EQ(text.GetSize(), 8);
  text.Close();
  text.Reset();
  std::string line;
  text.ReadLine(line);
  // The base has been read further than this, so the text position must leave out bytes that are
  // buffered but not yet consumed.
  EXPECT_EQ(text.GetPos(), 4);  // the rest was read ahead into the buffer
  char d;
  // Byte and line reads share one position: this takes the "d" of "def", and the next ReadLine
  // gets only "ef".
  text.Read(&d, 1);  // a byte read goes on from the text position
  EXPECT_EQ(d, 'd');
  text.ReadLine(line);
  EXPECT_EQ(line, "ef");
}

// These strings must match the ones Make compares with.
INSTANTIATE_TEST_SUITE_P(Kinds, EveryStream, ::testing::Values("disk", "xms", "ems"));

// For statuses 3 and 8 the info is itself the status of the stream beneath: (3, -4) gives 101 just
// as -4 does, and (3, 0) gives 0. With negative statuses the info does not matter, as in (-4, 28),
// and the unknown status 42 falls back to 5.
TEST(IoResultFor, MapsStatusesAndBaseFailures) {
  const struct {
    int status;
    int64_t info;
    int result;
  } cases[] = {
      {0, 0, 0},    {-1, 0, 5},   {-2, 7, 5},   {-3, 0, 100}, {-4, 28, 101},
      {-5, 0, 212}, {-6, 0, 212}, {3, -3, 100}, {3, -4, 101}, {3, -2, 5},
      {8, -3, 100}, {3, 0, 0},    {42, 0, 5},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IoResultFor(c.status, c.info), c.result) << c.status << "/" << c.info;
}

class TextStreamTest : public FreshGlobalsTest {};

TEST_F(TextStreamTest, AFailedBaseShowsAsIoError100) {
  TextStream text(std::make_unique<XmsStream>(0, XmsFreeBytes()), "origaux.mem");
  text.Rewrite();
  text.WriteLine("abc");
  text.Close();
  char buffer[10];
  // The position is at the end after Close, so this read fails in the base. The text stream then
  // shows kStreamBaseError and keeps the base's own status as its info.
  text.Read(buffer, 10);
  EXPECT_EQ(text.Base().Status(), kStreamReadError);
  EXPECT_EQ(text.Status(), kStreamBaseError);
  EXPECT_EQ(text.ErrorInfo(), kStreamReadError);
  EXPECT_FALSE(text.StatusOk());
  std::string line;
  EXPECT_EQ(text.Reset(), 100);
  EXPECT_EQ(text.ReadLine(line), 100);
  EXPECT_EQ(text.WriteLine("x"), 100);
  // A failed stream counts as ended, so a loop that runs until Eof stops.
  EXPECT_TRUE(text.Eof());
}

// A refused call returns its code without marking the stream as failed, so the same object can
// still be opened in the right mode afterwards.
TEST_F(TextStreamTest, OperationsOutOfModeAreRefused) {
  TextStream text(std::make_unique<EmsStream>(0), "t");
  std::string line;
  EXPECT_EQ(text.ReadLine(line), kIoNotOpen);
  EXPECT_EQ(text.Close(), kIoNotOpen);
  text.Rewrite();
  EXPECT_EQ(text.ReadLine(line), kIoNotForInput);
  text.Reset();
  EXPECT_EQ(text.WriteLine("x"), kIoNotForOutput);
  EXPECT_EQ(text.Status(), kStreamOk);
}

TEST_F(TextStreamTest, WritesTheLineEndItIsGiven) {
  TextStream text(std::make_unique<XmsStream>(0, XmsFreeBytes()), "t");
  text.SetLineEnd("\r\n");
  text.Rewrite();
  text.WriteLine("a");
  text.WriteLine("b");
  text.Close();
  EXPECT_EQ(ReadAll(text), "a\r\nb\r\n");
}

class DiskStreamTest : public FreshGlobalsTest {};

TEST_F(DiskStreamTest, EmptiesAnExistingFileAndReportsWriteFailures) {
  TempDir dir;
  std::string name = dir.Path("refs.aux");
  WriteFile(name, "old content");
  {
    TextStream text(std::make_unique<DiskStream>(name), name);
    // Constructing the disk stream has already emptied the file, before Rewrite is called.
    EXPECT_EQ(text.GetSize(), 0);
    text.Rewrite();
    text.WriteLine("kept");
    text.Close();
    // Set only after the first Close, so that "kept" is already in the file. The next WriteLine
    // stays in the buffer and does not meet the fault yet.
    host::InjectFault(host::FaultOp::kWrite, 1, ENOSPC);
    text.Append();
    text.WriteLine("lost");
    EXPECT_EQ(text.Close(), 101);  // the buffered line meets the full disk here
    EXPECT_EQ(text.Base().Status(), kStreamWriteError);
    EXPECT_EQ(text.Base().ErrorInfo(), ENOSPC);
    host::ClearFaults();
  }
  // Read after the block, when the stream is gone. The failed append must leave the earlier line
  // intact.
  EXPECT_EQ(ReadFile(name), "kept\n");
}

class MemoryPools : public FreshGlobalsTest {};

// The xms pool is charged in steps of 1 K: 10240 characters and a line end are 10241 bytes, hence
// 11 K. The ems pool goes in steps of 16384, so 40000 bytes need three. Even an empty stream holds
// one step, and destroying the streams must give everything back.
TEST_F(MemoryPools, FreeBytesShrinkWithUseAndGrowBack) {
  const int64_t xmsFree = XmsFreeBytes();
  const int64_t emsFree = EmsFreeBytes();
  {
    auto aux = MakeStream("[xms]", 2048, "origaux.mem");
    EXPECT_EQ(aux->Name(), "origaux.mem");
    EXPECT_EQ(XmsFreeBytes(), xmsFree - 1024);  // made as large as all, cut back to 1 K
    aux->Rewrite();
    aux->WriteLine(std::string(10 * 1024, 'x'));
    aux->Close();
    EXPECT_EQ(XmsFreeBytes(), xmsFree - 11 * 1024);
    aux->Seek(100);
    aux->Truncate();
    EXPECT_EQ(XmsFreeBytes(), xmsFree - 1024);

    auto list = MakeStream("[ems]", 0, "elistaux.mem");
    EXPECT_EQ(EmsFreeBytes(), emsFree - 16384);
    list->Rewrite();
    list->WriteText(std::string(40000, 'y'));
    list->Close();
    EXPECT_EQ(EmsFreeBytes(), emsFree - 3 * 16384);
  }
  EXPECT_EQ(XmsFreeBytes(), xmsFree);
  EXPECT_EQ(EmsFreeBytes(), emsFree);
}

TEST_F(MemoryPools, AFullPoolStopsWritesWithIoError101) {
  TextStream text(std::make_unique<XmsStream>(0, 0), "t");
  // Created after text, so that text already holds its 1 K and this one takes all that is left.
  // Growing text is then impossible.
  XmsStream rest(XmsFreeBytes(), XmsFreeBytes());
  EXPECT_EQ(XmsFreeBytes(), 0);
  EXPECT_FALSE(XmsAvailable());
  text.Rewrite();
  text.WriteText(std::string(1024, 'a'));  // fits the 1 K the stream holds
  text.Flush();
  EXPECT_EQ(text.Status(), kStreamOk);
  // Byte 1025 has no room, but it is only buffered here; the failure appears when Close writes it
  // out.
  text.WriteText("b");
  EXPECT_EQ(text.Close(), 101);
}

// MakeStream's failure is thrown as a fatal error carrying its message.
std::string FatalMessageOf(const std::function<void()>& make) {
  try {
    make();
  } catch (const FatalError& error) {
    return error.message;
  }
  // ADD_FAILURE lets the function go on to return a value, which the fatal googletest macros do
  // not allow in a non-void function.
  ADD_FAILURE() << "no fatal error";
  return "";
}

class MakeStreamTest : public FreshGlobalsTest {};

// A stream holding the whole pool makes each memory case fail, and its block frees the pool again
// before the next case.
TEST_F(MakeStreamTest, FailuresAreFatalWithTheirMessages) {
  auto expectMessage = [](const std::function<void()>& make, const std::string& message) {
    EXPECT_EQ(FatalMessageOf(make), message);
  };
  {
    XmsStream all(XmsFreeBytes(), XmsFreeBytes());
    expectMessage([] { MakeStream("[xms]", 2048, "origaux.mem"); },
                  " XMS error 160 in MakeStream! ");
  }
  {
    EmsStream all(EmsFreeBytes());
    expectMessage([] { MakeStream("[ems]", 2048, "origaux.mem"); },
                  " EMS error 136 in MakeStream! ");
  }
  expectMessage([] { MakeStream("/nonexistent-dir/refs.aux", 2048, "origaux.mem"); },
                " DOS error 2 (No such file or directory) in MakeStream! ");
  // After three failures both pools must be whole again: a MakeStream that throws may not keep
  // memory.
  EXPECT_EQ(XmsFreeBytes(), XmsPool().Capacity());
  EXPECT_EQ(EmsFreeBytes(), EmsPool().Capacity());
}

TEST_F(MakeStreamTest, PseudoNamesAreExactlyLowerCase) {
  TempDir dir;
  std::string previous = host::CurrentDirectory();
  // The name is relative, so the file would otherwise be created wherever the tests were started.
  // The directory belongs to the whole process and is therefore set back at the end, before dir is
  // destroyed.
  ASSERT_EQ(host::ChangeDir(dir.Path()), 0);
  {
    auto s = MakeStream("[XMS]", 2048, "origaux.mem");  // a disk file of that name
    EXPECT_EQ(s->Name(), "[XMS]");
  }
  EXPECT_TRUE(FileExists("[XMS]"));
  host::ChangeDir(previous);
}

}  // namespace
}  // namespace kiplex
