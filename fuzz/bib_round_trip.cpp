// Fuzz target, on a file system in memory (no syncs, no disk): a
// bibliography read, every entry written again by the writer, and the
// written text read back must give the same entries with the same fields,
// values and text that is no field. What the writer changes by design is
// allowed: the order of the fields, where values wrap, runs of blanks,
// empty values left out, and unbalanced values repaired (compared in their
// repaired form). Besides: the entries reading sees are the ones the
// rebuild's scan sees; replacing an entry by itself keeps every byte
// outside it, and a saved replace or cut reads as the old file with that
// one change.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "../tests/unit/memory_filesystem.h"
#include "bib/entry.h"
#include "bib/fields.h"
#include "bib/pattern.h"
#include "config/parameters.h"
#include "fuzz_support.h"
#include "store/bibfiles.h"
#include "store/entry_extent.h"
#include "store/navigation.h"
#include "store/rebuild.h"
#include "store/scanner.h"
#include "store/store.h"
#include "store/write_check.h"
#include "store/writer.h"

namespace kiplex {
namespace {

struct ReadEntry {
  std::string type, label;
  int32_t headerLine = 0, headerAt = 0;
  std::vector<std::pair<std::string, std::string>> fields;  // by name, in file order within a name
  std::vector<std::string> extra;
};

fuzz::QuietReporter Quiet;

void Declare() {
  ClearFieldsAndTypes();
  for (const char* f : {"author", "title", "journal", "year", "month", "note", "pages", "url"})
    Fields.decl[++Fields.count] = FieldDecl{f, false, false};
  Fields.declaredCount = Fields.count;
  for (const char* t : {"article", "book", "misc", "online"})
    EntryTypes.type[++EntryTypes.count].name = t;
}

bool Delimiter(char c) { return c == '{' || c == '}' || c == '"'; }

// Blanks collapsed to one and trimmed, and none next to a brace or a double
// quote: the writer wraps and rejoins, and a line break right behind an
// opening delimiter reads back as none.
std::string Squeezed(const std::string& value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    const bool blank = c == ' ' || c == '\t';
    if (blank && (out.empty() || out.back() == ' ' || Delimiter(out.back()))) continue;
    if (Delimiter(c) && !out.empty() && out.back() == ' ') out.pop_back();
    out += blank ? ' ' : c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string SlotName(const Entry& e, int slot) {
  for (int f = 1; f <= Fields.count; ++f)
    if (e.slotOf[f] == slot) return Fields.decl[f].name;
  return e.slotName[slot];
}

void UseFile(Store& store, const std::string& path) {
  store.files = BibFileTable{};
  store.files.slot[1].name = path;
  store.files.linkOrder[1] = 1;
  store.files.currentName = path;
  store.files.backupDone = true;
}

// Every entry of the file as the user steps through it with Next; `repair`
// gives values and text as the writer will have made them.
std::vector<ReadEntry> ReadAll(const std::string& path, bool repair, std::vector<Entry>* kept) {
  Store store;
  UseFile(store, path);
  Entry e;
  Pattern p;
  Rewind(store, e);
  std::vector<ReadEntry> all;
  for (int32_t n = 1;; ++n) {
    bool ok = true;
    GotoEntry(store, e, n, true, "", p, ok);
    if (!ok || e.matchNumber != n) break;
    ReadEntry r{e.type, e.label, e.headerLine, e.headerAt, {}, e.extraText};
    for (int s = 1; s <= e.slotCount; ++s) {
      std::string value = e.slotValue[s];
      if (value.empty()) continue;
      if (repair) BalanceForWriting(value, e.IsRaw(s), Quiet);
      // A value of blanks only is an empty value once its blanks are runs.
      std::string squeezed = Squeezed(value);
      if (squeezed.empty()) continue;
      r.fields.emplace_back(SlotName(e, s), std::move(squeezed));
    }
    std::stable_sort(r.fields.begin(), r.fields.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    if (repair && !r.extra.empty()) {
      // The writer closes the groups the text left open, a lone backslash
      // in front of them doubled.
      BodyWalk walk;
      for (const std::string& piece : r.extra) walk.Feed(piece);
      const std::string closers = walk.Closers();
      std::string& last = r.extra.back();
      size_t slashes = 0;
      while (slashes < last.size() && last[last.size() - 1 - slashes] == '\\') ++slashes;
      if (!closers.empty() && slashes % 2 == 1) last += '\\';
      last += closers;
    }
    // Where the text breaks into lines is the writer's to choose.
    std::string joined;
    for (const std::string& piece : r.extra) joined += piece + " ";
    r.extra.assign(1, Squeezed(joined));
    all.push_back(std::move(r));
    if (kept) kept->push_back(e);
  }
  store.reader.Close();
  return all;
}

std::vector<EntrySpan> Scan(const std::string& text) {
  std::vector<EntrySpan> spans;
  EntryScan scan([&spans](const EntrySpan& span) { spans.push_back(span); });
  scan.Feed(text);
  scan.End();
  return spans;
}

// Bytes that print as they are; others as \xNN.
std::string Visible(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char code[8];
      snprintf(code, sizeof code, c == '\n' ? "\\n\n" : "\\x%02X", c);
      out += code;
    }
  }
  return out;
}

std::string Describe(const ReadEntry& r) {
  std::string text = "@" + r.type + "{" + r.label + "} line " + std::to_string(r.headerLine);
  for (const auto& [name, value] : r.fields)
    text += "\n  [" + Visible(name) + "] = [" + Visible(value) + "]";
  for (const std::string& piece : r.extra) text += "\n  text [" + Visible(piece) + "]";
  return text;
}

std::string Slurp(const std::string& path) { return fuzz::ReadBack(path); }

// Replaces entry `index` (0-based) by itself, or cuts it; the file
// afterwards must be the old one with only that entry's bytes different,
// and read as the old one with that entry changed or gone. A cut may be
// refused (the entry before it may run on over what stood behind it); a
// replace by itself never is.
void ChangeEntry(const std::string& old, const std::vector<Entry>& entries,
                 const std::vector<EntrySpan>& spans, size_t index, RewriteMode mode) {
  const bool cut = mode == RewriteMode::kDelete;
  const std::string what = (cut ? "cutting entry " : "replacing entry ") +
                           std::to_string(index + 1) + (cut ? "" : " by itself");
  fuzz::WriteInput("replace.bib", reinterpret_cast<const uint8_t*>(old.data()), old.size());
  const std::string file = fuzz::WorkDir() + "/replace.bib";
  Store store;
  UseFile(store, file);
  store.auxFileName = fuzz::WorkDir() + "/replace.aux";
  Entry e;
  Pattern p;
  Rewind(store, e);
  bool ok = true;
  GotoEntry(store, e, static_cast<int32_t>(index) + 1, true, "", p, ok);
  if (!ok || e.label != entries[index].label)
    fuzz::Fail("entry " + std::to_string(index + 1) + " (" + Visible(entries[index].label) +
               ") is found as " + Visible(e.label) + " when gone to directly:\n" + Visible(old));
  Entry with = e;
  const SaveOutcome outcome =
      RewriteEntry(store, e.headerLine, with, mode, p, cut ? "" : e.label, Quiet);
  store.reader.Close();
  const std::string now = Slurp(file);
  if (outcome != SaveOutcome::kSaved) {
    if (!cut) fuzz::Fail(what + " was not saved:\n" + old);
    if (now != old) fuzz::Fail(what + " was not saved, yet the file changed:\n" + old);
    return;
  }
  const EntrySpan& span = spans[index];
  const std::string before = old.substr(0, static_cast<size_t>(span.start));
  const std::string after = old.substr(static_cast<size_t>(span.end));
  // A cut may take the blanks in front of the entry and its line end.
  const size_t kept = cut ? before.find_last_not_of(" \t") + 1 : before.size();
  if (now.compare(0, kept, before, 0, kept) != 0 || now.size() < kept ||
      (!cut && (now.size() < before.size() + after.size() ||
                now.compare(now.size() - after.size(), after.size(), after) != 0)))
    fuzz::Fail(what + " changed bytes outside it:\n" + old + "\n---- became\n" + now);
  // The new file reads as the old one: the same entries, each other one
  // with its own bytes.
  std::vector<EntrySpan> expected = spans;
  if (cut) expected.erase(expected.begin() + static_cast<long>(index));
  const std::vector<EntrySpan> again = Scan(now);
  bool same = again.size() == expected.size();
  for (size_t i = 0; same && i < expected.size(); ++i)
    same = again[i].key == expected[i].key &&
           ((!cut && i == index) || again[i].hash == expected[i].hash);
  if (!same)
    fuzz::Fail(what + " was saved though the file reads otherwise:\n" + old + "\n---- became\n" +
               now);
}

}  // namespace
}  // namespace kiplex

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiplex;
  static host::MemoryFileSystem memory(fuzz::WorkDir() + "/");
  host::SetFileSystem(&memory);
  Declare();
  Params = Parameters{};
  Params.checkDuplicate = false;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string first = fuzz::WriteInput("first.bib", data, size);
  std::vector<Entry> entries;
  const std::vector<ReadEntry> before = ReadAll(first, true, &entries);

  // Reading and the rebuild's scan see the same entries.
  const std::vector<EntrySpan> spans = Scan(text);
  if (spans.size() != before.size())
    fuzz::Fail(std::to_string(before.size()) + " entries read, " + std::to_string(spans.size()) +
               " scanned:\n" + text);
  for (size_t i = 0; i < spans.size(); ++i)
    if (spans[i].key.type != before[i].type || spans[i].key.label != before[i].label ||
        spans[i].headerLine != before[i].headerLine || spans[i].headerAt != before[i].headerAt)
      fuzz::Fail("entry " + std::to_string(i + 1) + " read as " + Describe(before[i]) +
                 "\nscanned as @" + spans[i].key.type + "{" + spans[i].key.label + "} line " +
                 std::to_string(spans[i].headerLine) + "\n" + text);

  StringSink sink;
  for (const Entry& e : entries) {
    Fields.count = Fields.declaredCount;
    int32_t chars = 0;
    WriterBuffers buffers;
    WriteEntry(buffers, sink, e, FieldSelection::All(), kWriteBibTeX, chars, Quiet);
    sink.WriteLine("");
  }
  const std::string second = fuzz::WriteInput(
      "second.bib", reinterpret_cast<const uint8_t*>(sink.text.data()), sink.text.size());
  const std::vector<ReadEntry> after = ReadAll(second, false, nullptr);

  if (before.size() != after.size())
    fuzz::Fail(std::to_string(before.size()) + " entries read, " + std::to_string(after.size()) +
               " after writing:\n" + sink.text);
  for (size_t i = 0; i < before.size(); ++i)
    if (before[i].type != after[i].type || before[i].label != after[i].label ||
        before[i].fields != after[i].fields || before[i].extra != after[i].extra)
      fuzz::Fail("entry " + std::to_string(i + 1) + " read as\n" + Describe(before[i]) +
                 "\nwritten as\n" + Visible(sink.text) + "\nread back as\n" + Describe(after[i]));

  if (!entries.empty()) {
    for (size_t index : {size_t{0}, entries.size() / 2, entries.size() - 1})
      ChangeEntry(text, entries, spans, index, RewriteMode::kReplace);
    ChangeEntry(text, entries, spans, entries.size() / 2, RewriteMode::kDelete);
  }
  return 0;
}
