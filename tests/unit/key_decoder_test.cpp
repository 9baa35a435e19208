#include "host/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kiplex {
namespace {

// Events written compactly: key bytes as themselves, a mouse report as
// "P", "M" or "R" with row,col,buttons, e.g. "P3,10,1".
std::string Describe(KeyDecoder& d) {
  std::string out;
  InputEvent ev;
  while (d.Take(ev)) {
    if (!out.empty()) out += ' ';
    if (ev.kind == InputEvent::kKey) {
      out += std::to_string(ev.key);
    } else if (ev.kind == InputEvent::kMouse) {
      const char* kinds = "PMR";
      out += kinds[ev.mouse.kind];
      out += std::to_string(ev.mouse.row) + "," + std::to_string(ev.mouse.col) + "," +
             std::to_string(ev.mouse.buttons);
    }
  }
  return out;
}

std::string Decode(const std::string& bytes, bool thenTimeOut = true) {
  KeyDecoder d;
  d.Feed(bytes);
  if (thenTimeOut) d.TimeOut();
  return Describe(d);
}

struct Case {
  const char* bytes;
  const char* events;
};

TEST(KeyDecoder, TurnsTerminalBytesIntoProgramKeyCodes) {
  const std::vector<Case> cases = {
      {"a", "97"},
      {"\r", "13"},
      {"\x7f", "8"},           // DEL is Backspace
      {"\x08", "8"},
      {"\t", "9"},
      {"\x03\x1a\x13\x11", "3 26 19 17"},  // Ctrl-C, Z, S, Q are keys
      {"\x1b", "27"},          // a lone Esc, once the delay ran out
      {"\x1b\x1b", "27 27"},
      {"\x1b[A", "0 72"},
      {"\x1bOA", "0 72"},      // application cursor mode
      {"\x1b[B\x1b[D\x1b[C", "0 80 0 75 0 77"},
      {"\x1b[H\x1b[1~\x1b[7~", "0 71 0 71 0 71"},
      {"\x1b[F\x1b[4~\x1bOF", "0 79 0 79 0 79"},
      {"\x1b[5~\x1b[6~", "0 73 0 81"},
      {"\x1b[2~\x1b[3~", "0 82 0 83"},
      {"\x1b[Z", "0 15"},      // Shift-Tab
      {"\x1b[1;5D\x1b[1;5C", "0 115 0 116"},
      {"\x1b[1;5H\x1b[1;5F", "0 119 0 117"},
      {"\x1b[5;5~\x1b[6;5~", "0 132 0 118"},
      {"\x1bOM", "13"},        // keypad Enter
      {"\x1b" "a\x1b" "E\x1bz", "0 30 0 18 0 44"},  // Alt-letters, either case
      {"\x1b" "1", "27 49"},   // Esc and a digit: two keys
      {"\x1b[15;2~x", "120"},  // a sequence the program has no key for is dropped whole
      {"\x1bO", "0 24"},       // Esc O alone is Alt-O
      {"\xc3\xa9", "195 169"}, // UTF-8 passes byte by byte
      {"\x00\xff", ""},        // would read as an extended key and a click
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes), c.events) << "bytes: " << c.bytes;
}

TEST(KeyDecoder, HoldsAPossibleSequenceUntilTheRestOrTheEscDelay) {
  KeyDecoder d;
  d.Feed("\x1b");
  EXPECT_TRUE(d.Pending());
  EXPECT_EQ(Describe(d), "");
  d.Feed("[");
  EXPECT_EQ(Describe(d), "");
  d.Feed("1;5");
  EXPECT_EQ(Describe(d), "");
  d.Feed("D");
  EXPECT_FALSE(d.Pending());
  EXPECT_EQ(Describe(d), "0 115");

  d.Feed("\x1b[");  // cut short: taken as typed
  d.TimeOut();
  EXPECT_EQ(Describe(d), "27 91");
}

TEST(KeyDecoder, LearnsSequencesFromTerminfo) {
  KeyDecoder d;
  d.AddSequence("\x1b[1;9D", std::string{'\0', '\x73'});
  d.AddSequence("\x7f", "x");  // not an escape sequence: ignored
  d.Feed("\x1b[1;9D\x7f");
  EXPECT_EQ(Describe(d), "0 115 8");
}

TEST(KeyDecoder, SgrMouseReportsPressMotionWhileHeldAndRelease) {
  const std::vector<Case> cases = {
      {"\x1b[<0;10;3M\x1b[<32;11;4M\x1b[<0;12;4m", "P3,10,1 M4,11,1 R4,12,0"},
      {"\x1b[<2;1;1M\x1b[<2;1;1m", "P1,1,2 R1,1,0"},      // right button
      {"\x1b[<1;80;25M", "P25,80,4"},                     // middle button
      {"\x1b[<0;1;1M\x1b[<2;2;2M\x1b[<0;2;2m", "P1,1,1 P2,2,3 R2,2,2"},
      {"\x1b[<0;120;40M", "P25,80,1"},                    // beyond the program's screen
      {"\x1b[<64;5;5M\x1b[<65;5;5M", ""},                 // the wheel is not used
      {"\x1b[M !!\x1b[M#\"!", "P1,1,1 R1,2,0"},           // the older encoding
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes), c.events) << "bytes: " << c.bytes + 1;
}

TEST(KeyDecoder, MouseReportSplitAcrossReadsIsWaitedFor) {
  KeyDecoder d;
  d.Feed("\x1b[<0;1");
  EXPECT_EQ(Describe(d), "");
  d.Feed("0;3M");
  EXPECT_EQ(Describe(d), "P3,10,1");
}

TEST(LetterScanCode, FollowsTheKeyboardRows) {
  EXPECT_EQ(LetterScanCode('q'), 0x10);
  EXPECT_EQ(LetterScanCode('P'), 0x19);
  EXPECT_EQ(LetterScanCode('a'), 0x1E);
  EXPECT_EQ(LetterScanCode('l'), 0x26);
  EXPECT_EQ(LetterScanCode('Z'), 0x2C);
  EXPECT_EQ(LetterScanCode('m'), 0x32);
  EXPECT_EQ(LetterScanCode('1'), 0);
}

}  // namespace
}  // namespace kiplex
