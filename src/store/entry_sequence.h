// The entries of a bibliography as the header search sees them: each
// header line's type and key, in file order, folded into a count and a hash
// that can be joined end to end. A rebuild proves with it that the new file
// holds the old file's entries with exactly the one change made.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "store/bib_reader.h"

namespace kiplex {

struct EntryKey {
  std::string type;   // lower case, blanks removed
  std::string label;  // blanks removed; kUnNamedLabel for an entry without a key
};

class EntrySequence {
 public:
  void Add(const EntryKey& key);
  // This sequence followed by `other`.
  void Append(const EntrySequence& other);
  int64_t Count() const { return count_; }
  bool operator==(const EntrySequence& other) const {
    return count_ == other.count_ && hash_ == other.hash_;
  }
  bool operator!=(const EntrySequence& other) const { return !(*this == other); }

 private:
  int64_t count_ = 0;
  uint64_t hash_ = 0;
  uint64_t power_ = 1;  // the hash base raised to count_
};

// The key of a header line (which starts with "@"): the type up to the
// first "{" or "(", the key up to the first ",". When the line holds neither
// a "," nor a closing "}" or ")", the key goes on in `continuation`.
EntryKey HeaderKey(std::string_view header, std::string_view continuation);
// The header line needs the next non-empty line for its key.
bool KeyContinues(std::string_view header);

// Reads lines in order (without their ends) and reports the header lines of
// declared entry types as the header search finds them: "@" first on the
// line after blanks and tabs (and a byte-order mark on line 1), a declared
// type, not the file's very last line. A key that goes on past its line
// takes the next non-empty line, which is then no header itself.
class HeaderScan {
 public:
  using Found = std::function<void(int32_t line, const EntryKey& key)>;
  explicit HeaderScan(Found found) : found_(std::move(found)) {}
  void Line(std::string_view line);
  // The lines have ended. A header on the very last line is not reported;
  // LastLineHeader then holds its key.
  void End();
  int32_t Lines() const { return lines_; }
  // A header read last still waits for the line after it.
  bool Waiting() const { return pending_; }
  const EntryKey* LastLineHeader() const { return hasLast_ ? &last_ : nullptr; }

 private:
  void Report();

  Found found_;
  int32_t lines_ = 0;
  bool pending_ = false;      // a header waits for the next line
  bool needsKey_ = false;     // ... which carries its key
  int32_t pendingLine_ = 0;
  std::string pendingText_;
  EntryKey last_;
  bool hasLast_ = false;
};

// The same scan over a file read with `reader` from its start, passing the
// lines that hold no header at block speed; returns the key of a header on
// the very last line (which is no entry) in `lastLine`, when there is one.
void ScanHeaders(BibReader& reader, const HeaderScan::Found& found, EntryKey* lastLine,
                 bool* hasLastLine);

// The header part of a line as the header search takes it: the text from
// the "@" when only blanks and tabs (and on line 1 a byte-order mark) stand
// before it; empty otherwise.
std::string_view HeaderPart(std::string_view line, int32_t lineNumber);

}  // namespace kiplex
