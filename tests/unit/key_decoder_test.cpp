#include "host/key_decoder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "host/terminfo_keys.h"

namespace kiplex {
namespace {

// Events written compactly: key bytes as numbers, a mouse report as "P",
// "M", "R" (press, motion, release) or "U", "D" (wheel) with row,col,buttons,
// e.g. "P3,10,1".
std::string Describe(KeyDecoder& d) {
  std::string out;
  InputEvent ev;
  while (d.Take(ev)) {
    if (!out.empty()) out += ' ';
    if (ev.kind == InputEvent::kKey) {
      out += std::to_string(ev.key);
    } else if (ev.kind == InputEvent::kMouse) {
      const char* kinds = "PMRUD";
      out += kinds[ev.mouse.kind];
      out += std::to_string(ev.mouse.row) + "," + std::to_string(ev.mouse.col) + "," +
             std::to_string(ev.mouse.buttons);
    } else if (ev.kind == InputEvent::kPaste) {
      out += ev.pasteRefused ? "paste refused" : "paste[" + ev.text + "]";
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
      {"\x7f", "8"},  // DEL is Backspace
      {"\x08", "8"},
      {"\t", "9"},
      {"\x03\x1a\x13\x11", "3 26 19 17"},  // Ctrl-C, Z, S, Q are keys
      {"\x1b", "27"},                      // a lone Esc, once the delay ran out
      {"\x1b\x1b", "27 27"},               // Esc typed twice
      {"\x1b[A", "0 72"},
      {"\x1bOA", "0 72"},  // application cursor mode
      {"\x1b[B\x1b[D\x1b[C", "0 80 0 75 0 77"},
      {"\x1b[H\x1b[1~\x1b[7~", "0 71 0 71 0 71"},
      {"\x1b[F\x1b[4~\x1bOF\x1b[8~", "0 79 0 79 0 79 0 79"},
      {"\x1b[5~\x1b[6~", "0 73 0 81"},
      {"\x1b[2~\x1b[3~", "0 82 0 83"},
      {"\x1b[Z", "0 15"},  // Shift-Tab
      {"\x1b[1;5D\x1b[1;5C", "0 115 0 116"},
      {"\x1b[1;5H\x1b[1;5F", "0 119 0 117"},
      {"\x1b[5;5~\x1b[6;5~", "0 132 0 118"},
      {"\x1b[1;2A\x1b[a", "0 72 0 72"},                      // Shift-Up is Up (xterm, rxvt)
      {"\x1bOd\x1bOc\x1b[7^", "0 115 0 116 0 119"},          // rxvt's Ctrl forms
      {"\x1b[1;5A\x1b[3;5~", "0 141 0 147"},                 // Ctrl-Up, Ctrl-Del
      {"\x1bOM", "13"},                                      // keypad Enter
      {"\x1b[15;2~\x1b[1;5P\x1b[24;5~", "0 88 0 94 0 138"},  // Shift-F5, Ctrl-F1, Ctrl-F12
      {"\xc3\xa9", "195 169"},                               // UTF-8 passes byte by byte
      {"\x00\xff", ""},  // would read as an extended key and a click
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes), c.events) << "bytes: " << c.bytes + 1;
}

TEST(KeyDecoder, SequencesThatNameNoKeyAreDroppedToTheirFinalByte) {
  const std::vector<Case> cases = {
      {"\x1b[99~x", "120"},      {"\x1b[?1;2cx", "120"},         // a device attributes answer
      {"\x1b[>0;95;0cx", "120"}, {"\x1b[Ix\x1b[Oy", "120 121"},  // focus in and out
      {"\x1b[202~x", "120"},     {"\x1b[1;2Ex", "120"},          // the keypad's 5
      {"\x1b[[Zx", "120"},       // the Linux console form with no key
      {"\x1bOjx", "120"},        // keypad "*" in application mode
      {"\x1bO2Px", "0 84 120"},  // old xterm's Shift-F1
      {"\x1b[12\x03", "3"},      // broken off by a control byte: that byte is a key
      {"\x1b[1;2", ""},          // cut short: dropped when the delay runs out
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes), c.events) << "bytes: " << c.bytes + 1;
}

// Alt as terminals send it: Esc before the key. Every byte a key can give is
// either the PC's Alt code for that key or nothing at all; no Esc is left over.
TEST(KeyDecoder, EveryAltCombinationIsOneExtendedKeyOrNothing) {
  const std::string row = "1234567890-=", shifted = "!@#$%^&*()_+";
  std::map<int, int> expected;
  for (int i = 0; i < 12; ++i) expected[row[i]] = expected[shifted[i]] = 0x78 + i;
  const char* letters = "qwertyuiopasdfghjklzxcvbnm";
  const int letterCodes[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18,
                             0x19, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25,
                             0x26, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32};
  for (int i = 0; i < 26; ++i)
    expected[letters[i]] = expected[letters[i] - 'a' + 'A'] = letterCodes[i];
  const struct {
    const char* keys;
    int code;
  } punctuation[] = {{"[{", 0x1A}, {"]}", 0x1B},  {";:", 0x27}, {"'\"", 0x28},
                     {"`~", 0x29}, {"\\|", 0x2B}, {",<", 0x33}, {".>", 0x34},
                     {"/?", 0x35}, {"\r", 0x1C},  {"\t", 0xA5}, {"\x08\x7f", 0x0E}};
  for (const auto& p : punctuation)
    for (const char* k = p.keys; *k; ++k) expected[static_cast<unsigned char>(*k)] = p.code;

  for (int b = 1; b < 128; ++b) {
    if (b == 0x1B) continue;
    const std::string bytes = std::string("\x1b") + static_cast<char>(b);
    const auto it = expected.find(b);
    const std::string want = it == expected.end() ? "" : "0 " + std::to_string(it->second);
    EXPECT_EQ(Decode(bytes), want) << "Alt with byte " << b;
    // The same with the two bytes in reads of their own, and a key typed after
    // (Alt-[ and Alt-O wait for the delay: they may begin a sequence).
    KeyDecoder d;
    d.Feed("\x1b");
    d.Feed(bytes.substr(1));
    d.TimeOut();
    d.Feed("x");
    EXPECT_EQ(Describe(d), want.empty() ? "120" : want + " 120") << "split, byte " << b;
  }

  const std::vector<Case> cases = {
      {"\x1b\xc3\xa9x", "120"},                              // Alt with a non-ASCII character
      {"\x1b\x1b[A\x1b\x1bOB", "0 152 0 160"},               // Alt-Up, Alt-Down as Esc + sequence
      {"\x1b\x1b[5~\x1b\x1b[3~", "0 153 0 163"},             // Alt-PgUp, Alt-Del
      {"\x1b\x1bOP\x1b\x1b[24~", "0 104 0 140"},             // Alt-F1, Alt-F12
      {"\x1b[1;3A\x1b[1;3D\x1b[6;3~", "0 152 0 155 0 161"},  // xterm's Alt parameter
      {"\x1b[1;3P\x1b[15;3~\x1b[23;3~", "0 104 0 108 0 139"},
      {"\x1b\x1b[99~x", "120"},  // Alt with a sequence of no key
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes), c.events) << "bytes: " << c.bytes + 1;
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

  // Alt-[ and Alt-O look like the start of a sequence until the delay runs out.
  for (const Case& c :
       std::vector<Case>{{"\x1b[", "0 26"}, {"\x1bO", "0 24"}, {"\x1b\x1b", "27 27"}}) {
    d.Feed(c.bytes);
    EXPECT_EQ(Describe(d), "");
    d.TimeOut();
    EXPECT_EQ(Describe(d), c.events) << c.bytes + 1;
  }
}

// The F keys as the terminfo entries of xterm, screen, the Linux console and
// the VT100 give them (kf1 ..).
struct FKeyForms {
  const char* term;
  std::vector<const char*> sequences;
};
const std::vector<FKeyForms> kFKeyForms = {
    {"xterm",
     {"\x1bOP", "\x1bOQ", "\x1bOR", "\x1bOS", "\x1b[15~", "\x1b[17~", "\x1b[18~", "\x1b[19~",
      "\x1b[20~", "\x1b[21~", "\x1b[23~", "\x1b[24~"}},
    {"screen",
     {"\x1bOP", "\x1bOQ", "\x1bOR", "\x1bOS", "\x1b[15~", "\x1b[17~", "\x1b[18~", "\x1b[19~",
      "\x1b[20~", "\x1b[21~", "\x1b[23~", "\x1b[24~"}},
    {"linux",
     {"\x1b[[A", "\x1b[[B", "\x1b[[C", "\x1b[[D", "\x1b[[E", "\x1b[17~", "\x1b[18~", "\x1b[19~",
      "\x1b[20~", "\x1b[21~", "\x1b[23~", "\x1b[24~"}},
    {"vt100",
     {"\x1bOP", "\x1bOQ", "\x1bOR", "\x1bOS", "\x1bOt", "\x1bOu", "\x1bOv", "\x1bOl", "\x1bOw",
      "\x1bOx"}},
};

// F1 .. F12 as the program's key codes.
std::string FKeyCodes(size_t count) {
  static const int kCodes[] = {0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40,
                               0x41, 0x42, 0x43, 0x44, 0x85, 0x86};
  std::string out;
  for (size_t i = 0; i < count; ++i) out += (i ? " 0 " : "0 ") + std::to_string(kCodes[i]);
  return out;
}

KeyDecoder TaughtBy(const std::vector<KeySequence>& keys) {
  KeyDecoder d;
  for (const KeySequence& k : keys) d.AddSequence(k.sequence, k.key);
  return d;
}

TEST(KeyDecoder, FKeysOfEachTerminalDecodeWholeJoinedAndSplitAcrossReads) {
  for (const FKeyForms& t : kFKeyForms) {
    std::vector<KeySequence> terminfo;
    if (!TerminfoKeysOf(t.term, terminfo)) {
      ADD_FAILURE() << "no terminfo entry for " << t.term;
      continue;
    }
    // The entry on this machine says what the table says.
    for (size_t i = 0; i < t.sequences.size(); ++i) {
      bool found = false;
      for (const KeySequence& k : terminfo)
        found |= k.sequence == t.sequences[i] &&
                 static_cast<size_t>(k.key) == static_cast<size_t>(TermKey::kF1) + i;
      EXPECT_TRUE(found) << t.term << " kf" << i + 1;
    }
    std::string joined;
    for (const char* s : t.sequences) joined += s;
    const std::string want = FKeyCodes(t.sequences.size());

    KeyDecoder together = TaughtBy(terminfo);
    together.Feed(joined);
    EXPECT_EQ(Describe(together), want) << t.term << ", in one read";

    KeyDecoder byteByByte = TaughtBy(terminfo);
    for (char b : joined) byteByByte.Feed(std::string(1, b));
    EXPECT_EQ(Describe(byteByByte), want) << t.term << ", a byte a read";

    for (size_t cut = 1; cut < joined.size(); ++cut) {
      KeyDecoder two = TaughtBy(terminfo);
      two.Feed(joined.substr(0, cut));
      two.Feed(joined.substr(cut));
      EXPECT_EQ(Describe(two), want) << t.term << ", cut after byte " << cut;
    }
  }
}

// Without the terminal's own entry (another TERM than the terminal), the
// common forms still give xterm's, screen's and the console's F keys, and the
// VT100's keypad forms are dropped whole instead of leaking letters.
TEST(KeyDecoder, FKeysWithoutTerminfoComeFromTheCommonForms) {
  for (const FKeyForms& t : kFKeyForms) {
    std::string joined;
    for (const char* s : t.sequences) joined += s;
    KeyDecoder d;
    d.Feed(joined);
    d.TimeOut();
    const std::string want =
        std::string(t.term) == "vt100" ? FKeyCodes(4) : FKeyCodes(t.sequences.size());
    EXPECT_EQ(Describe(d), want) << t.term;
  }
}

TEST(KeyDecoder, TerminfoIsMatchedBeforeTheCommonForms) {
  KeyDecoder d;
  d.AddSequence("\x1b[1;9D", TermKey::kLeft);
  d.AddSequence("\x1bOl", TermKey::kF8);        // the VT100's F8 is the keypad's "," elsewhere
  d.AddSequence("\x1b\t", TermKey::kShiftTab);  // the Linux console's Shift-Tab, not Alt-Tab
  d.AddSequence("\x7f", TermKey::kF1);          // not an escape sequence: ignored
  d.Feed("\x1b[1;9D\x1bOl\x1b\t\x7f");
  EXPECT_EQ(Describe(d), "0 75 0 66 0 15 8");
}

TEST(KeyDecoder, MouseReportsInsideTheScreenOnly) {
  const std::vector<Case> cases = {
      {"\x1b[<0;10;3M\x1b[<32;11;4M\x1b[<0;12;4m", "P3,10,1 M4,11,1 R4,12,0"},
      {"\x1b[<2;1;1M\x1b[<2;1;1m", "P1,1,2 R1,1,0"},  // right button
      {"\x1b[<1;80;25M", "P25,80,4"},                 // middle button
      {"\x1b[<0;1;1M\x1b[<2;2;2M\x1b[<0;2;2m", "P1,1,1 P2,2,3 R2,2,2"},
      {"\x1b[<0;95;29M\x1b[<32;50;10M\x1b[<0;50;10m", ""},  // a click and drag from outside
      {"\x1b[<0;81;5M\x1b[<0;5;26M", ""},                   // just beyond either edge
      {"\x1b[<0;70;5M\x1b[<32;95;5M\x1b[<0;95;29m", "P5,70,1 R5,70,0"},  // released outside
      {"\x1b[<64;5;5M\x1b[<65;5;5M", "U5,5,0 D5,5,0"},                   // the wheel
      {"\x1b[<64;95;5M", ""},
      {"\x1b[M !!\x1b[M#\"!", "P1,1,1 R1,2,0"},  // the older encoding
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

// A paste is one event of text: what it holds is never decoded as keys.
TEST(KeyDecoder, PasteIsOneEventOfText) {
  const std::vector<Case> cases = {
      {"\x1b[200~@misc{a}\x1b[201~", "paste[@misc{a}]"},
      {"x\x1b[200~a\r\nb\tc\x1b[201~y", "120 paste[a\r\nb\tc] 121"},
      // Control characters, CSI and SS3 keys, Alt, OSC and DCS strings dropped.
      {"\x1b[200~a\x01\x03\x7f\x1b[A\x1bOP\x1bx\x1b]52;c;eA==\x07\x1bPq\x1b\\b\x1b[201~",
       "paste[ab]"},
      // A paste nested inside: its markers go, its text stays, and its end
      // does not end the outer paste.
      {"\x1b[200~a\x1b[200~b\x1b[201~c\x1b[201~\r", "paste[abc] 13"},
      // An end marker alone is no key.
      {"\x1b[201~a", "97"},
      // UTF-8 stays whole.
      {"\x1b[200~\xc3\xa9\x1b[201~", "paste[\xc3\xa9]"},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes), c.events) << c.bytes;
}

TEST(KeyDecoder, PasteWaitsForItsEndAcrossReads) {
  KeyDecoder d;
  d.Feed("\x1b[200~ab\x1b");
  EXPECT_TRUE(d.InPaste());
  d.Feed("[31mc\x1b[20");
  EXPECT_EQ(Describe(d), "");
  d.Feed("1~d");
  EXPECT_EQ(Describe(d), "paste[abc] 100");
  // A paste whose end never comes ends at the time-out with what came; a
  // sequence cut short there is dropped.
  d.Feed("\x1b[200~ef\x1b[3");
  d.TimeOut();
  EXPECT_EQ(Describe(d), "paste[ef]");
  EXPECT_FALSE(d.Pending());
}

TEST(KeyDecoder, PasteLargerThanTheLimitIsRefused) {
  const std::string text(kPasteLimit, 'x');
  EXPECT_EQ(Decode("\x1b[200~" + text + "\x1b[201~"), "paste[" + text + "]");
  EXPECT_EQ(Decode("\x1b[200~" + text + "y\x1b[201~z"), "paste refused 122");
}

}  // namespace
}  // namespace kiplex
