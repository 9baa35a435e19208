// Fuzz target: a bibliography read, every entry written again by the writer,
// and the written text read back must give the same entries with the same
// fields and values. What the writer changes by design is allowed: the
// order of the fields, where values wrap, runs of blanks, empty values left
// out, and unbalanced values repaired (compared in their repaired form).
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "bib/entry.h"
#include "bib/fields.h"
#include "bib/pattern.h"
#include "config/parameters.h"
#include "fuzz_support.h"
#include "store/store.h"
#include "store/navigation.h"
#include "store/scanner.h"
#include "store/unbalanced_box.h"
#include "store/writer.h"

namespace kiplex {
namespace {

struct ReadEntry {
  std::string type, label;
  std::vector<std::pair<std::string, std::string>> fields;  // by name, in file order within a name
};

void Declare() {
  ClearFieldsAndTypes();
  for (const char* f : {"author", "title", "journal", "year", "month", "note", "pages", "url"})
    Fields.decl[++Fields.count] = FieldDecl{f, false, false};
  Fields.declaredCount = Fields.count;
  for (const char* t : {"article", "book", "misc", "online"}) EntryTypes.type[++EntryTypes.count].name = t;
}

// Blanks collapsed to one and trimmed: the writer wraps and rejoins.
std::string Squeezed(const std::string& value) {
  std::string out;
  for (char c : value) {
    const bool blank = c == ' ' || c == '\t';
    if (blank && (out.empty() || out.back() == ' ')) continue;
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

// Every entry of the file as the user steps through it with Next.
std::vector<ReadEntry> ReadAll(const std::string& path, bool repair, std::vector<Entry>* kept) {
  Store store;
  store.files.slot[1].name = path;
  store.files.linkOrder[1] = 1;
  store.files.currentName = path;
  Entry e;
  Pattern p;
  Rewind(store, e);
  std::vector<ReadEntry> all;
  for (int32_t n = 1;; ++n) {
    bool ok = true;
    GotoEntry(store, e, n, true, "", p, ok);
    if (!ok || e.matchNumber != n) break;
    ReadEntry r{e.type, e.label, {}};
    for (int s = 1; s <= e.slotCount; ++s) {
      std::string value = e.slotValue[s];
      if (value.empty()) continue;
      if (repair) BalanceForWriting(value);
      r.fields.emplace_back(SlotName(e, s), Squeezed(value));
    }
    std::stable_sort(r.fields.begin(), r.fields.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    all.push_back(std::move(r));
    if (kept) kept->push_back(e);
  }
  store.reader.Close();
  return all;
}

std::string Describe(const ReadEntry& r) {
  std::string text = "@" + r.type + "{" + r.label + "}";
  for (const auto& [name, value] : r.fields) text += "\n  [" + name + "] = [" + value + "]";
  return text;
}

}  // namespace
}  // namespace kiplex

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiplex;
  fuzz::StartScreen();
  Declare();
  Params = Parameters{};
  const std::string first = fuzz::WriteInput("first.bib", data, size);
  std::vector<Entry> entries;
  const std::vector<ReadEntry> before = ReadAll(first, true, &entries);

  StringSink sink;
  for (const Entry& e : entries) {
    Fields.count = Fields.declaredCount;
    int32_t chars = 0;
    WriteEntry(sink, e, FieldSelection::All(), kWriteBibTeX, chars);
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
        before[i].fields != after[i].fields)
      fuzz::Fail("entry " + std::to_string(i + 1) + " read as\n" + Describe(before[i]) +
                 "\nwritten as\n" + sink.text + "\nread back as\n" + Describe(after[i]));
  return 0;
}
