// The text of a bibliography file that stands outside its entries (items
// of undeclared types, comments, blank lines), found by the same entry
// extents reading uses, so that a dump of all entries can carry it along.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kiplex {

// The lines (without their ends) behind each entry up to the next one: the
// k-th text (0: the first) is the text behind entry k + 1, the last one the
// text behind the last entry up to the file's end. The rest of an entry's
// closing line counts only when it is not blank. None when the file cannot
// be read or holds no entry.
// The file is scanned on a thread of its own while the dump reads the
// entries, and the texts are handed out in their order as they are found.
class TextBehindEntries {
 public:
  explicit TextBehindEntries(const std::string& fileName);
  // Stops the scan where it is.
  ~TextBehindEntries();
  TextBehindEntries(const TextBehindEntries&) = delete;
  TextBehindEntries& operator=(const TextBehindEntries&) = delete;

  // The k-th text into `lines`, once the scan has found it; false when the
  // file has fewer. A read error of the scan ends the program here
  // (RuntimeError), as it would have on this thread.
  bool Take(size_t k, std::vector<std::string>& lines);

 private:
  void Scan(const std::string& fileName);
  // The scan has found the next text; false when it is to stop.
  bool Found(std::vector<std::string> lines);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<std::string>> texts_;  // found, not yet taken
  size_t taken_ = 0;                            // how many were taken before texts_
  bool done_ = false;
  std::exception_ptr failure_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace kiplex
