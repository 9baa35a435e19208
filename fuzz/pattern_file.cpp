// Fuzz target: any pattern file is either loaded or refused with the
// pattern left as it was, never a crash; a loaded pattern is tested
// against entries, and saving it and loading it again gives the same record.
#include "pattern/pattern_file.h"

#include <cstring>

#include "bib/entry.h"
#include "bib/fields.h"
#include "bib/pattern.h"
#include "config/parameters.h"
#include "fuzz_support.h"

namespace {

void Declare() {
  using namespace kiplex;
  ClearFieldsAndTypes();
  for (const char* f : {"author", "title", "year", "note"})
    Fields.decl[++Fields.count] = FieldDecl{f, false, std::strcmp(f, "year") == 0};
  Fields.declaredCount = Fields.count;
  EntryTypes.type[++EntryTypes.count].name = "article";
}

kiplex::Entry MakeEntry(const char* label, const char* author, const char* year) {
  kiplex::Entry e;
  e.type = "article";
  e.label = label;
  const char* values[] = {author, "A Title", year, ""};
  for (int f = 1; f <= 4; ++f) {
    if (!*values[f - 1]) continue;
    const int slot = e.NewSlot();
    e.slotValue[slot] = values[f - 1];
    e.slotOf[f] = slot;
  }
  return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiplex;
  fuzz::StartScreen();
  Declare();
  Params = Parameters{};
  const std::string path = fuzz::WriteInput("test.ptn", data, size);
  Pattern pattern;
  pattern.SetTerm(1, "untouched");
  const PatternRecord unchanged = EncodePatternRecord(pattern);
  if (!LoadPattern(pattern, path, {})) {
    if (EncodePatternRecord(pattern) != unchanged) fuzz::Fail("a refused file changed the pattern");
    return 0;
  }
  for (const Entry& e : {MakeEntry("knuth84", "Knuth, D. E.", "1984"), MakeEntry("x", "", "abc"),
                         MakeEntry("", "\xc3\xa9", "1970-1979")}) {
    MatchPattern(e, pattern);
    FieldsOfPattern(pattern);
  }
  const PatternRecord saved = EncodePatternRecord(pattern);
  Pattern again;
  if (!DecodePatternRecord(saved.data(), saved.size(), again))
    fuzz::Fail("a saved pattern is refused");
  if (EncodePatternRecord(again) != saved) fuzz::Fail("a saved pattern reads back differently");
  return 0;
}
