/*
 * Turns a pattern into a fixed-size byte record and back, and runs the dialogues that load and
 * save such records as files. Loading goes from a name through ReadPatternFile to
 * DecodePatternRecord, which checks the bytes before the pattern takes them; saving goes through
 * EncodePatternRecord into a replacement file. Both directions share one set of offsets, and
 * changing these would make existing files unreadable. After a failure both dialogues return to
 * the question.
 */
#include "pattern/pattern_file.h"

#include <cstring>

#include "dialogs/find_file.h"
#include "files/filenames.h"
#include "host/filesystem.h"
#include "host/raw_file.h"
#include "store/safe_replace.h"
#include "tui/colours.h"
#include "tui/line_editor.h"
#include "tui/screen.h"
#include "tui/widgets.h"

namespace kiplex {

namespace {

// The distances give 25 token bytes, 25 counts, 25 texts of 256 bytes (6400) and 900 bytes of
// field lists, 36 for each term; five single bytes end the record at 7355. The text of term 2 thus
// starts at 50 + 256 = 306.
constexpr size_t kTokensAt = 0, kCountsAt = 25, kTermsAt = 50, kListsAt = 6450, kTailAt = 7350;

enum class ReadResult { kLoaded, kNotFound, kCantOpen, kUnreadable };

ReadResult ReadPatternFile(const std::string& path, Pattern& pattern) {
  const FileCheck check = CheckFile(path, false);
  if (check == FileCheck::kMissing) return ReadResult::kNotFound;
  if (check != FileCheck::kOk) return ReadResult::kCantOpen;
  RawInputFile file;
  if (file.Open(path) != 0) return ReadResult::kCantOpen;
  PatternRecord record;
  size_t got = 0;
  // One read may return less than was asked for, so it is repeated until the record is full. End
  // of file and a read error both stop the loop; the short count then makes the decoder refuse the
  // record. Bytes beyond the record are not read.
  while (got < record.size()) {
    const long n = file.Read(reinterpret_cast<char*>(record.data()) + got, record.size() - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  if (!DecodePatternRecord(record.data(), got, pattern)) return ReadResult::kUnreadable;
  // The stored switch is overruled: a loaded pattern is on whenever it has tokens.
  pattern.on = pattern.tokenCount > 0;
  return ReadResult::kLoaded;
}

std::string AskName(const std::string& prompt, const std::string& preset, int row) {
  OpenWindow({row, 3, 3, 76}, ShadowedBox(Colour(kDialog1)).Growing());
  std::string answer = preset;
  // The wildcards are let through besides the file name characters. The input line sits at row +
  // 1, inside the frame of the three-row box.
  LineEditor(prompt, answer, row + 1, 4, 255, kRegisterInputWidth,
             ForbidAllBut(FileNameChars() + "*?"));
  CloseWindow();
  return answer;
}

}  // namespace

// The record goes to the new content of the file (the safe replace),
// which takes the old one's place only when it is complete.
PatternWriteResult WritePatternFile(const std::string& path, const Pattern& pattern) {
  const PatternRecord record = EncodePatternRecord(pattern);
  Replacement next;
  if (!next.Begin(path, "").ok()) return PatternWriteResult::kCantCreate;
  // Commit is reached only after a complete write, so a failed write never replaces the old file.
  if (next.Write(0, record.data(), record.size()) != 0 || !next.Commit().ok())
    return PatternWriteResult::kCantWrite;
  return PatternWriteResult::kWritten;
}

// The pattern's arrays count from 1 and the record from 0, hence the i - 1. All slots are written,
// including those past the token and term counts.
PatternRecord EncodePatternRecord(const Pattern& p) {
  PatternRecord r{};
  for (int i = 1; i <= kMaxTerms; ++i) {
    // The cast keeps the bits of a signed token: -1 is stored as 255, and the decoder's int8_t
    // cast makes it -1 again.
    r[kTokensAt + i - 1] = static_cast<uint8_t>(p.tokens[i]);
    r[kCountsAt + i - 1] = p.fieldCounts[i];
    std::memcpy(&r[kTermsAt + (i - 1) * 256], p.terms[i], 256);
    std::memcpy(&r[kListsAt + (i - 1) * kTermFields], &p.fieldLists[i][1], kTermFields);
  }
  r[kTailAt] = p.tokenCount;
  r[kTailAt + 1] = p.termCount;
  r[kTailAt + 2] = p.stackDepth;
  r[kTailAt + 3] = p.on ? 1 : 0;
  r[kTailAt + 4] = p.ignoreCase ? 1 : 0;
  return r;
}

bool DecodePatternRecord(const uint8_t* b, size_t size, Pattern& pattern) {
  if (size < kPatternRecordSize) return false;
  const int tokenCount = b[kTailAt], termCount = b[kTailAt + 1], stackDepth = b[kTailAt + 2];
  // These limits come before the loops that rely on them; a larger count would index past its own
  // part of the record.
  if (tokenCount > kMaxTerms || termCount > kMaxTerms || stackDepth > 1) return false;
  if (b[kTailAt + 3] > 1 || b[kTailAt + 4] > 1) return false;
  for (int t = 1; t <= termCount; ++t) {
    if (b[kCountsAt + t - 1] > kTermFields) return false;
    for (int j = 0; j < b[kCountsAt + t - 1]; ++j)
      if (b[kListsAt + (t - 1) * kTermFields + j] > kTermFields) return false;
  }
  // Replays the tokens as a postfix expression: a term adds a value, "not" needs one and keeps it,
  // "and" and "or" turn two into one. Terms 1 and 2 followed by "and" give the depths 1, 2, 1, so
  // the stored depth must be 1; no tokens at all give 0.
  int depth = 0;
  for (int i = 0; i < tokenCount; ++i) {
    const int token = static_cast<int8_t>(b[kTokensAt + i]);
    if (token >= 1 && token <= termCount) ++depth;
    else if (token == kTokenNot && depth >= 1) continue;
    else if ((token == kTokenAnd || token == kTokenOr) && depth >= 2) --depth;
    else return false;
  }
  if (depth != stackDepth) return false;

  // Filled apart and assigned at the end, after every check has passed.
  Pattern p;
  for (int i = 1; i <= kMaxTerms; ++i) {
    p.tokens[i] = static_cast<int8_t>(b[kTokensAt + i - 1]);
    p.fieldCounts[i] = b[kCountsAt + i - 1];
    std::memcpy(p.terms[i], &b[kTermsAt + (i - 1) * 256], 256);
    std::memcpy(&p.fieldLists[i][1], &b[kListsAt + (i - 1) * kTermFields], kTermFields);
  }
  p.tokenCount = static_cast<uint8_t>(tokenCount);
  p.termCount = static_cast<uint8_t>(termCount);
  p.stackDepth = static_cast<uint8_t>(stackDepth);
  p.on = b[kTailAt + 3] != 0;
  p.ignoreCase = b[kTailAt + 4] != 0;
  pattern = p;
  return true;
}

std::string AskPatternFileName(const std::string& preset, int row) {
  return AskName(" Load from file: ", preset, row);
}

std::string AskPatternSaveName(const std::string& preset, int row) {
  return AskName(" Save to file: ", preset, row);
}

bool LoadPattern(Pattern& pattern, const std::string& name, const PatternNameAsker& ask) {
  // The row also serves later questions: a given name that fails is asked for again at row 10, not
  // 21.
  const int row = name.empty() ? 21 : 10;
  std::string tried = name;
  bool askFirst = name.empty();
  for (;;) {
    if (askFirst) {
      if (!ask) return false;
      tried = ask(tried, row);
      if (tried.empty()) return false;
    }
    // Set before anything can fail, so a given name is tried just once and each further round
    // asks, with the last name as preset.
    askFirst = true;
    const std::string path = ResolveFileName(tried, ".ptn");
    if (path.empty()) continue;
    // Reading changes its target, so it works on a copy that replaces the pattern only on success.
    Pattern loaded = pattern;
    switch (ReadPatternFile(path, loaded)) {
      case ReadResult::kLoaded: pattern = loaded; return true;
      case ReadResult::kNotFound: ShowError(" File \"" + path + "\" not found! "); break;
      case ReadResult::kCantOpen: ShowError(" Can't open \"" + path + "\"! "); break;
      case ReadResult::kUnreadable: ShowError(" Unable to read from \"" + path + "\"! "); break;
    }
  }
}

bool SavePattern(const Pattern& pattern, const PatternNameAsker& ask) {
  if (pattern.tokenCount == 0) {
    ShowError(" Nothing to save! ");
    return false;
  }
  std::string tried;
  for (;;) {
    // Called without a test, unlike in LoadPattern, so `ask` must hold a function. The last answer
    // comes back as the preset after a refusal.
    tried = ask(tried, 21);
    if (tried.empty()) return false;
    const std::string path = ResolveFileName(tried, ".ptn", FileUse::kWrite);
    if (path.empty()) continue;
    if (FileExists(path)) {
      // Tested before the overwrite question, so the user is not asked to confirm what would then
      // be refused.
      if (IsReadOnly(path)) {
        ShowError(" File \"" + path + "\" is ReadOnly! ");
        continue;
      }
      if (!AskTwo(" File \"" + path + "\" exists. ", "", "Overwrite", "Cancel")) continue;
    }
    switch (WritePatternFile(path, pattern)) {
      case PatternWriteResult::kWritten: return true;
      case PatternWriteResult::kCantCreate: ShowError(" Can't write to \"" + path + "\"! "); break;
      case PatternWriteResult::kCantWrite:
        ShowError(" Unable to write to \"" + path + "\"! ");
        break;
    }
  }
}

}  // namespace kiplex
