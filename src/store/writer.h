// The BibTeX writer: an Entry as BibTeX text (fields in field-table order,
// values wrapped at 76 columns) or as one line of semicolon-separated
// values, onto any line sink, after the balance check of every value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bib/entry.h"
#include "bib/fields.h"
#include "store/store_reporter.h"

namespace kiplex {

// Where written lines go; each line comes without its end.
class LineSink {
 public:
  virtual ~LineSink() = default;
  virtual void WriteLine(std::string_view line) = 0;
  // Every line of `text`, cut at LF, CR LF or a lone CR (what stands
  // behind the last end is a line too, even when empty), each written as
  // WriteLine writes it.
  virtual void WriteEachLine(std::string_view text);
};

// Lines gathered in a string, each followed by `lineEnd`.
class StringSink : public LineSink {
 public:
  explicit StringSink(std::string lineEnd = "\n") : lineEnd_(std::move(lineEnd)) {}
  void WriteLine(std::string_view line) override {
    text.append(line);
    text += lineEnd_;
  }
  std::string text;

 private:
  std::string lineEnd_;
};

// Writes text as it stands, line by line (cut at LF, CR LF or a lone CR;
// a last line without its end is written too), so that the sink gives it
// its own line ends.
void WriteLines(LineSink& out, std::string_view text);

// Which fields to write, by field number; `others` covers the slots that
// have no field number in the table (fields met past a full table, a field
// given twice), which are written after the rest with their names as read.
struct FieldSelection {
  FieldSet field;
  bool others = false;
  static FieldSelection All();
  bool IsAll() const;
};

// BibTeX as a bibliography file holds it, or the one line of values of a
// sorted dump.
enum WriteMode { kWriteBibTeX, kWriteValues };

// Buffers reused from entry to entry, so that writing does not allocate;
// each store holds its own.
struct WriterBuffers {
  std::string line;
  std::string value;
  std::vector<bool> numbered;  // by slot: written as a table field
};

// Writes the entry, with `buffers` as its working space; `chars` is set to the number of characters
// written, each line end counting as 2. Unbalanced values are shown through `reporter` before they
// are repaired.
void WriteEntry(WriterBuffers& buffers, LineSink& out, const Entry& entry,
                const FieldSelection& selection, WriteMode mode, int32_t& chars,
                StoreReporter& reporter);

// Writes the entry's own bytes as read (Entry::source), a line at a time;
// false (nothing written) when it has none. `chars` as for WriteEntry.
bool WriteEntryAsRead(LineSink& out, const Entry& entry, int32_t& chars);

}  // namespace kiplex
