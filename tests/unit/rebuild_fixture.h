// Fixtures for changing files: a small field and type table, a
// bibliography file in a fresh directory made current, the aux file beside
// it, and no injected faults. The store's tests answer its questions from a
// scripted reporter (RebuildTest); the commands above it run on the
// headless screen with the real boxes (ScreenRebuildTest).
#pragma once

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bib/entry.h"
#include "bib/fields.h"
#include "bib/pattern.h"
#include "config/parameters.h"
#include "faulty_filesystem.h"
#include "fresh_globals.h"
#include "headless_fixture.h"
#include "host/filesystem.h"
#include "scripted_reporter.h"
#include "store/aux_file.h"
#include "store/bibfiles.h"
#include "store/navigation.h"
#include "store/rebuild.h"
#include "store/safe_replace.h"
#include "files/filenames.h"
#include "store/scanner.h"
#include "store/store.h"
#include "store/writer.h"
#include "store_fixture.h"
#include "temp_dir.h"

namespace kiplex {

// One file layout and the change made to its entry `number`.
struct LayoutCase {
  const char* name;
  std::string input;
  int32_t number;  // the entry changed
  char mode;
  std::string expected;  // the file afterwards, "<W>" standing for the entry written
  std::string lineEnd = "\n";
};

// The files and entries of a rebuild test, whichever way it answers.
class RebuildFiles {
 protected:
  testing_files::TempDir dir;
  Store store;
  std::string bib;
  Entry e;
  Pattern p;

  void SetUpFiles() {
    DeclareStandardFields();
    Params.checkDuplicate = false;
    store.files = BibFileTable{};
    store.auxFileName = dir.Path("aux.tmp");
    store.xmsAllowed = store.emsAllowed = true;
    store.debugMessages = false;
    e = Entry{};
    p = Pattern{};
  }
  void TearDownFiles() {
    store.reader.Close();  // before its directory goes
  }

  // Writes the file and makes it the current one, rewound.
  void UseText(const std::string& text, const std::string& name = "test.bib") {
    bib = dir.Path(name);
    testing_files::WriteFile(bib, text);
    UseFile(bib);
  }
  void UseFile(const std::string& path) {
    bib = path;
    store.files = BibFileTable{};
    store.files.slot[1].name = path;
    store.files.currentName = path;
    store.files.linkOrder[1] = 1;
    e = Entry{};
    Rewind(store, e);
  }
  std::string OnDisk() const { return testing_files::ReadFile(bib); }
  // The names in the file's directory, sorted: what a change left there.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& f : std::filesystem::directory_iterator(dir.Path()))
      names.push_back(f.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  // The entry the tests write in.
  Entry fresh = MakeEntry("misc", "new", {{"title", "Fresh"}});

  // Next, Next, ... as the user steps to entry n.
  bool GotoNumber(int32_t n) {
    bool ok = true;
    if (e.matchNumber >= n) Rewind(store, e);
    while (ok && e.matchNumber < n) {
      const int32_t before = e.matchNumber;
      GotoEntry(store, e, before + 1, true, "", p, ok);
      if (e.matchNumber != before + 1) return false;
    }
    return ok;
  }
  bool GotoLabel(const std::string& label) {
    bool ok = true;
    Rewind(store, e);
    GotoEntry(store, e, 0, true, "<" + label + ">", p, ok);
    return ok;
  }

  // An entry of the given type and label with (field, value) pairs.
  static Entry MakeEntry(const std::string& type, const std::string& label,
                         const std::vector<std::pair<std::string, std::string>>& fields) {
    Entry entry;
    entry.type = type;
    entry.label = label;
    for (const auto& [name, value] : fields) {
      const int slot = entry.NewSlot();
      entry.slotName[slot] = name;
      entry.slotValue[slot] = value;
      entry.slotOf[FieldNumber(name)] = slot;
    }
    return entry;
  }
  // How the writer puts an entry into a file.
  static std::string Written(const Entry& entry, const std::string& lineEnd = "\n") {
    StringSink sink(lineEnd);
    int32_t chars = 0;
    ScriptedReporter quiet;
    WriterBuffers buffers;
    WriteEntry(buffers, sink, entry, FieldSelection::All(), kWriteBibTeX, chars, quiet);
    return sink.text;
  }
  // `expected` with "<W>" replaced by the entry written, up to its closing
  // "}" (the line ends inside it are `lineEnd`).
  static std::string Expand(std::string expected, const Entry& entry,
                            const std::string& lineEnd = "\n") {
    std::string written = Written(entry, lineEnd);
    written.resize(written.size() - lineEnd.size());
    for (size_t at; (at = expected.find("<W>")) != std::string::npos;)
      expected.replace(at, 3, written);
    return expected;
  }
};

// The store on its own: its boxes and questions go to a scripted reporter.
class RebuildTest : public FreshGlobalsTest, protected RebuildFiles {
 protected:
  ScriptedReporter reporter;
  SaveOutcome outcome = SaveOutcome::kKept;  // of the last rebuild

  void SetUp() override { SetUpFiles(); }
  void TearDown() override { TearDownFiles(); }

  // The rebuild as the Edit pull-down starts it, the mode given by its
  // letter ('R' replace, 'D' delete, 'I' insert); true when it saved.
  bool Rewrite(int32_t startLine, Entry& entry, char mode, const std::string& oldName) {
    const RewriteMode how = mode == 'R'   ? RewriteMode::kReplace
                            : mode == 'D' ? RewriteMode::kDelete
                                          : RewriteMode::kInsert;
    outcome = RewriteEntry(store, startLine, entry, how, p, oldName, reporter);
    return outcome == SaveOutcome::kSaved;
  }
  // The next box holds `text` and gets `answer` (a button's name; none for
  // a message); `atBox` runs while it is shown.
  void ExpectBox(const std::string& text, const std::string& answer = "",
                 std::function<void()> atBox = nullptr) {
    reporter.Expect(text, answer, std::move(atBox));
  }
  // Every box expected was shown.
  bool ScriptDone() const { return reporter.Done(); }
};

// The commands above the store, on the headless screen with the real boxes.
class ScreenRebuildTest : public HeadlessTest, protected RebuildFiles {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    SetUpFiles();
  }
  void TearDown() override {
    TearDownFiles();
    HeadlessTest::TearDown();
  }

  // Runs `check` when the next box waits for input, then types `keys`.
  template <typename F>
  void AtBox(F check, const std::string& keys) {
    WhileWaiting(check);
    Type(keys);
  }
  // The screen holds the text somewhere.
  static bool OnScreen(const std::string& text) {
    for (int r = 1; r <= kScreenRows; ++r)
      if (Row(r).find(text) != std::string::npos) return true;
    return false;
  }
  // Expects a box showing `text`, answered with `keys`.
  void ExpectBox(const std::string& text, const std::string& keys) {
    AtBox([text] { EXPECT_TRUE(OnScreen(text)) << "no box with: " << text; }, keys);
  }
};

}  // namespace kiplex
