/*
 * Cuts a file into the texts between its entries on a worker thread and passes them to the caller
 * through a queue. Scan finds the cuts, LinesOf splits each text, Found queues it and Take waits
 * for the one asked for. The mutex guards the queue and its marks; stop_ is atomic and read
 * without it.
 */
#include "dump/text_between.h"

#include <string_view>

#include "store/bib_reader.h"
#include "store/entry_extent.h"
#include "store/line_ends.h"

namespace kiplex {

namespace {

// The bytes behind an entry's closing delimiter up to where the next one
// begins, as lines.
std::vector<std::string> LinesOf(std::string_view text) {
  std::vector<std::string> lines;
  const size_t firstEnd = FindLineEnd(text);
  const std::string_view rest = text.substr(0, firstEnd);
  const bool blankRest = rest.find_first_not_of(" \t") == std::string_view::npos;
  // After "}  \n% a" the blank rest goes with its line end, leaving "% a".
  if (blankRest)
    text.remove_prefix(firstEnd == std::string_view::npos ? text.size()
                                                          : firstEnd + LineEndSize(text, firstEnd));
  while (!text.empty()) {
    const size_t end = FindLineEnd(text);
    lines.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + LineEndSize(text, end));
  }
  return lines;
}

}  // namespace

TextBehindEntries::TextBehindEntries(const std::string& fileName)
    : thread_([this, fileName] { Scan(fileName); }) {}

TextBehindEntries::~TextBehindEntries() {
  // Looked at only in Found, so the join lasts until the scan's next text or its end.
  stop_ = true;
  thread_.join();
}

bool TextBehindEntries::Take(size_t k, std::vector<std::string>& lines) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return done_ || taken_ + texts_.size() > k; });
  if (failure_) std::rethrow_exception(failure_);
  // Texts before the k-th are not wanted any more.
  while (taken_ < k && !texts_.empty()) {
    texts_.pop_front();
    ++taken_;
  }
  // A k already handed out gives false too, so k must rise from call to call.
  if (taken_ != k || texts_.empty()) return false;
  lines = std::move(texts_.front());
  texts_.pop_front();
  ++taken_;
  return true;
}

bool TextBehindEntries::Found(std::vector<std::string> lines) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    texts_.push_back(std::move(lines));
  }
  changed_.notify_one();
  return !stop_;
}

void TextBehindEntries::Scan(const std::string& fileName) {
  try {
    BibReader reader;
    if (reader.Open(fileName) == 0) {
      std::string pending;  // the bytes read from `pendingFrom` on
      int64_t pendingFrom = 0;
      bool any = false, going = true;
      EntryScan scan(
          [&](const EntrySpan& span) {
            // Bytes before the first entry are dropped. With pendingFrom 100 and span.start 130,
            // the text is the first 30 bytes.
            if (any)
              going = Found(LinesOf(std::string_view(pending).substr(
                          0, static_cast<size_t>(span.start - pendingFrom)))) &&
                      going;
            any = true;
            pending.erase(0, static_cast<size_t>(span.end - pendingFrom));
            pendingFrom = span.end;
          },
          false);
      std::string_view line;
      while (going && reader.NextLine(line)) {
        const std::string_view whole = reader.LastLineWithEnd();
        // Must precede the scan, whose callback cuts pending at offsets reaching into this line.
        pending.append(whole);
        scan.Line(whole);
      }
      if (going) {
        scan.End();
        if (any) Found(LinesOf(pending));
      }
    }
  } catch (...) {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Leaving the thread, the exception would terminate the program. Stored before done_ is set,
    // it is there when Take wakes.
    failure_ = std::current_exception();
  }
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
  }
  changed_.notify_one();
}

}  // namespace kiplex
