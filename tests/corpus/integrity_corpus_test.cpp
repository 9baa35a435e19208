// Every write path over real bibliographies and over small files that hold
// the layouts where entries were lost before: edit a field, rename a key,
// Add at each place of its menu, Cut then Paste, Replace, Dump All. A
// reference reader written here (it shares no code with the program's
// reading) takes each file apart into items (entries, @string, @comment,
// items of any type) and the text between them; after each change only the
// intended item differs, at the intended place, every other item keeps its
// bytes and the text between items keeps every character that is not
// white space. When `bibtex` is installed, its own reading of every entry
// the change did not touch (\citation{*} with plain.bst) is the same too.
#include <sys/wait.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <set>

#include "config/parameters.h"
#include "corpus_fixture.h"
#include "edit/add_entry.h"
#include "session.h"
#include "store/rebuild.h"

namespace kiplex {
namespace {

using namespace corpus;

// ---- The reference reader ---------------------------------------------

struct Item {
  std::string type;  // lower case
  std::string key;   // as written, blanks removed ("" for @string, @preamble, @comment)
  std::string bytes;
};

struct Reading {
  std::vector<Item> items;
  std::string between;  // the text outside the items, white space removed
};

bool IsBlankChar(char c) { return c == ' ' || c == '\t'; }

// A line ends at `k`: an LF, or a CR that no LF follows (a CR LF ends at
// its LF).
bool EndsLineAt(const std::string& text, size_t k) {
  return text[k] == '\n' || (text[k] == '\r' && (k + 1 == text.size() || text[k + 1] != '\n'));
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool IsDeclared(const std::string& type) {
  for (const char* t : kTypes)
    if (type == t) return true;
  return false;
}

// At `at` an item's "@" and its type up to "{" or "("; the opener's place,
// or npos when none follows the type.
size_t OpenerOf(const std::string& text, size_t at, std::string& type) {
  size_t k = at + 1;
  type.clear();
  while (k < text.size() && text[k] != '{' && text[k] != '(' && !EndsLineAt(text, k) &&
         text[k] != '@' && text[k] != '}' && text[k] != ')' && text[k] != ',' && text[k] != '=')
    type += text[k++];
  while (!type.empty() && IsBlankChar(type.back())) type.pop_back();
  while (!type.empty() && IsBlankChar(type.front())) type.erase(0, 1);
  // A type alone on its line: its opener may follow blank lines.
  if (k < text.size() && (text[k] == '\r' || text[k] == '\n') &&
      type.find_first_of(" \t") == std::string::npos)
    while (k < text.size() && (IsBlankChar(text[k]) || text[k] == '\r' || text[k] == '\n')) ++k;
  if (k >= text.size() || (text[k] != '{' && text[k] != '(') || type.empty()) return std::string::npos;
  type = Lower(type);
  return k;
}

// A line from `from` begins a declared entry: blanks, "@", a declared type
// and its opener.
bool LineBeginsEntry(const std::string& text, size_t from) {
  while (from < text.size() && IsBlankChar(text[from])) ++from;
  if (from >= text.size() || text[from] != '@') return false;
  std::string type;
  return OpenerOf(text, from, type) != std::string::npos && IsDeclared(type);
}

// Where the item opened at `open` ends: just past its closing delimiter
// (braces nest; at the item's own level a double quote groups), or, left
// open, at the start of the next line that begins a declared entry.
size_t ItemEnd(const std::string& text, size_t open) {
  const char closer = text[open] == '{' ? '}' : ')';
  int depth = 0;
  bool quoted = false;
  for (size_t k = open + 1; k < text.size(); ++k) {
    const char c = text[k];
    if (EndsLineAt(text, k) && k + 1 < text.size() && LineBeginsEntry(text, k + 1)) return k + 1;
    if (c == '{') {
      ++depth;
    } else if (c == '}' && depth > 0) {
      --depth;
    } else if (depth == 0 && c == '"') {
      quoted = !quoted;
    } else if (depth == 0 && !quoted && c == closer) {
      return k + 1;
    }
  }
  return text.size();
}

// Items begin at an "@" that is first on its line but for blanks, or that
// follows the closing delimiter of the item before on its line.
Reading Read(const std::string& text) {
  Reading r;
  bool lineStart = true, behindItem = false;
  for (size_t k = 0; k < text.size();) {
    const char c = text[k];
    if (EndsLineAt(text, k)) {
      lineStart = true;
      behindItem = false;
      ++k;
      continue;
    }
    if (IsBlankChar(c) || c == '\r') {
      ++k;
      continue;
    }
    std::string type;
    const size_t open = c == '@' && (lineStart || behindItem) ? OpenerOf(text, k, type)
                                                              : std::string::npos;
    if (open == std::string::npos) {
      r.between += c;
      lineStart = behindItem = false;
      ++k;
      continue;
    }
    Item item;
    item.type = type;
    const size_t end = ItemEnd(text, open);
    item.bytes = text.substr(k, end - k);
    if (type != "string" && type != "preamble" && type != "comment") {
      // The key: on the opener's line, or on the next line that is not blank.
      size_t from = open + 1;
      while (from < end && (IsBlankChar(text[from]) || text[from] == '\r' || text[from] == '\n'))
        ++from;
      const size_t stop = text.find_first_of(",}\r\n)", from);
      for (size_t j = from; j < std::min(stop, end); ++j)
        if (!IsBlankChar(text[j]) && text[j] != '\r') item.key += text[j];
      if (item.key.find('=') != std::string::npos) item.key.clear();
    }
    r.items.push_back(item);
    k = end;
    lineStart = k > 0 && EndsLineAt(text, k - 1);
    behindItem = !lineStart;
  }
  return r;
}

// The index among the items of the n-th declared entry (from 1); npos
// when there is none.
size_t IndexOfEntry(const Reading& r, int32_t n) {
  for (size_t i = 0; i < r.items.size(); ++i)
    if (IsDeclared(r.items[i].type) && --n == 0) return i;
  return std::string::npos;
}

int32_t DeclaredCount(const Reading& r) {
  int32_t n = 0;
  for (const Item& item : r.items) n += IsDeclared(item.type);
  return n;
}

// ---- What a change may do ---------------------------------------------

enum class Change { kNone, kReplaced, kInserted, kRemoved };

// `now` is `old` with at most the item at `index` changed as `change`
// says; every other item keeps its bytes and its place.
void ExpectOnly(const Reading& old, const Reading& now, Change change, size_t index,
                const std::string& what) {
  EXPECT_EQ(now.between, old.between) << what << ": text between the items";
  const std::vector<Item>& o = old.items;
  const std::vector<Item>& n = now.items;
  const size_t grown = change == Change::kInserted ? 1 : 0;
  const size_t shrunk = change == Change::kRemoved ? 1 : 0;
  ASSERT_EQ(n.size() + shrunk, o.size() + grown) << what << ": the number of items";
  for (size_t i = 0, j = 0; i < o.size(); ++i, ++j) {
    if (i == index && change == Change::kRemoved) {
      --j;
      continue;
    }
    if (j == index && change == Change::kInserted) ++j;
    if (i == index && change == Change::kReplaced) continue;
    ASSERT_EQ(n[j].bytes, o[i].bytes) << what << ": item " << i << " (" << o[i].type << " "
                                      << o[i].key << ")";
  }
}

// ---- BibTeX's own reading ---------------------------------------------

bool HaveBibtex() {
  static const bool have = std::system("command -v bibtex >/dev/null 2>&1") == 0;
  return have;
}

// The \bibitem blocks plain.bst makes of `text`, by key.
std::map<std::string, std::string> BibtexReading(const std::string& dir, const std::string& text) {
  std::map<std::string, std::string> blocks;
  {
    // BibTeX misses an entry that follows another on the file's last line;
    // a line end more lets it read that line as any other.
    std::ofstream(dir + "/oracle.bib", std::ios::binary) << text << "\n";
    std::ofstream(dir + "/oracle.aux")
        << "\\relax\n\\citation{*}\n\\bibstyle{plain}\n\\bibdata{oracle}\n";
  }
  std::remove((dir + "/oracle.bbl").c_str());
  const std::string command = "cd '" + dir + "' && bibtex -terse oracle >/dev/null 2>&1";
  (void)std::system(command.c_str());
  const std::string bbl = ReadWhole(dir + "/oracle.bbl");
  for (size_t at = bbl.find("\\bibitem"); at != std::string::npos;) {
    const size_t next = bbl.find("\\bibitem", at + 1);
    std::string block = bbl.substr(at, next == std::string::npos ? std::string::npos : next - at);
    const size_t end = block.find("\\end{thebibliography}");
    if (end != std::string::npos) block.erase(end);
    const size_t open = block.find('{'), close = block.find('}');
    if (open != std::string::npos && close != std::string::npos)
      blocks[Lower(block.substr(open + 1, close - open - 1))] = block;
    at = next;
  }
  return blocks;
}

// The key an item's crossref field names, in lower case; "" for none.
std::string CrossrefOf(const Item& item) {
  const std::string bytes = Lower(item.bytes);
  const size_t at = bytes.find("crossref");
  if (at == std::string::npos) return "";
  size_t k = bytes.find_first_not_of(" \t\r\n", at + 8);
  if (k == std::string::npos || bytes[k] != '=') return "";
  k = bytes.find_first_not_of(" \t\r\n", k + 1);
  if (k == std::string::npos || (bytes[k] != '{' && bytes[k] != '"')) return "";
  const size_t end = bytes.find(bytes[k] == '{' ? '}' : '"', k + 1);
  return end == std::string::npos ? "" : bytes.substr(k + 1, end - k - 1);
}

// Every entry BibTeX read from `old` whose key is not in `touched` reads
// the same from `now`; an entry whose crossref names a touched key is
// touched too (BibTeX reads the parent's fields into it).
void ExpectBibtexAlike(const std::string& dir, const std::string& old, const std::string& now,
                       std::set<std::string> touched, const std::string& what) {
  if (!HaveBibtex()) return;
  // Most changes start from the same file: its reading is made once.
  static std::string lastOld;
  static std::map<std::string, std::string> lastBefore;
  if (old != lastOld) {
    lastBefore = BibtexReading(dir, old);
    lastOld = old;
  }
  const auto& before = lastBefore;
  for (const std::string& text : {old, now})
    for (const Item& item : Read(text).items)
      if (touched.count(CrossrefOf(item))) touched.insert(Lower(item.key));
  const auto after = BibtexReading(dir, now);
  for (const auto& [key, block] : before) {
    if (touched.count(key)) continue;
    const auto it = after.find(key);
    ASSERT_NE(it, after.end()) << what << ": BibTeX no longer reads " << key;
    EXPECT_EQ(it->second, block) << what << ": BibTeX reads " << key << " otherwise";
  }
}

// ---- The files --------------------------------------------------------

struct Sample {
  const char* name;
  std::string text;
};

// Small files of the layouts where a write path lost or split an item.
const Sample kSamples[] = {
    {"an entry followed by a multi-line group comment",
     "@article{a, title={A}}\n@comment{jabref-meta: groupstree:\n0 AllEntriesGroup:;\n"
     "1 StaticGroup:g\\;0\\;;\n}\n@book{b, title={B}}\n"},
    {"an entry followed by a multi-line @string and @preamble",
     "@article{a, title={A}}\n@string{j = {Journal\n  of Things}}\n@preamble{\"\\newcommand\n"
     "{\\x}{x}\"}\n@book{b, title={B}}\n"},
    {"an entry followed by an item of an undeclared type",
     "@misc{a, title={A}}\n@webpage{w,\n  url={u},\n  title={W}\n}\n@misc{b, title={B}}\n"},
    {"two entries on one line", "@misc{a1, title={A1}}@misc{a2, title={A2}}\n@misc{b, title={B}}\n"},
    {"items of undeclared types behind the last entry",
     "@misc{a, title={A}}\n\n@webpage{w1, url={u1}}\n@online2{w2,\n url={u2}}\n% tail\n"},
    {"an entry without fields", "@misc{a, title={A}}\n@misc{bare}\n@misc{b, title={B}}\n"},
    {"keys of real files", "@misc{knuth.1984, title={K}}\n@misc{2004A&A...424..927C, title={A}}\n"
                           "@misc{9.8:1, title={N}}\n"},
    {"CR LF line ends", "@misc{a,\r\n  title={A}\r\n}\r\n@comment{c\r\n}\r\n@misc{b, title={B}}\r\n"},
    {"lone CR line ends",
     "% head\r@misc{a,\r  title={A}\r}\r@comment{c\r}\r@misc{b, title={B}}\r\r@misc{c}\r"},
    {"a lone CR inside an LF file",
     "@misc{a, title={A}}\r@misc{b,\n  title={B\r}}\n@misc{c, title={C}}\n"},
};

class IntegrityCorpus : public ScreenCorpusTest {
 protected:
  IntegrityCorpus() : ScreenCorpusTest(1000, "a write path does not end") {}

  void SetUp() override {
    ScreenCorpusTest::SetUp();
    Params.autoCapitalize = false;
    Params.checkDuplicate = false;
    Params.addMultiple = false;
    EntryTypes.type[EntryTypeNumber("article")].editFields = {FieldNumber("title")};
  }

  std::string original, work;
  int serial = 0;
  long changes = 0;

  // Entry n current, its fields read.
  bool Reach(int32_t n) {
    Rewind(store, e);
    bool ok = true;
    GotoEntry(store, e, n, true, "", p, ok);
    return ok && e.matchNumber == n;
  }

  // One Add through its menu; the new entry's key.
  std::string Add(const std::string& menuKeys) {
    const std::string label = "kiplexIntegrity" + std::to_string(++serial);
    keys.clear();
    for (char c : menuKeys) keys.push_back(std::string(1, c));
    if (menuKeys != "Q") {
      for (char c : label + "\r") keys.push_back(std::string(1, c));
      keys.insert(keys.end(), {"D", "Z", "\r", "S"});
    }
    Entry clipboard;
    const EntryEditorSetup editor{menus.editorMenu, clipboard, registers, store.macros, false};
    const AddSetup setup{menus.addPositionMenu, 30, editor, reporter};
    EXPECT_EQ(AddEntry(store, e, p, setup), menuKeys == "Q" ? SaveOutcome::kKept : SaveOutcome::kSaved)
        << menuKeys;
    EXPECT_TRUE(keys.empty()) << menuKeys;
    return label;
  }

  // The original file current again, so that each change meets its layout.
  void Fresh() {
    work = WriteFile("work.bib", original);
    Use({work});
    store.auxFileName = dir + "/aux.tmp";
    store.files.backupDone = true;
  }

  // Runs `doIt` on the original file (or, `onTheLast`, on the file the
  // change before left) and checks that it made `change` at the item
  // `index` gives, and nothing else.
  template <class Do>
  void Check(const std::string& what, Change change, Do&& doIt,
             const std::function<size_t(const Reading& old)>& index, bool onTheLast = false) {
    SCOPED_TRACE(what);
    if (!onTheLast) Fresh();
    const std::string oldText = ReadWhole(work);
    const Reading old = Read(oldText);
    const size_t at = index(old);
    const std::string extra = doIt();
    const std::string nowText = ReadWhole(work);
    const Reading now = Read(nowText);
    ++changes;
    ASSERT_NO_FATAL_FAILURE(ExpectOnly(old, now, change, at, what));
    if (change == Change::kInserted) {
      EXPECT_EQ(now.items[at].key, extra) << what << ": the new item's key";
    }
    // The keys the change is about: the item's before and after.
    std::set<std::string> keysTouched;
    if (change != Change::kNone && change != Change::kInserted && at < old.items.size())
      keysTouched.insert(Lower(old.items[at].key));
    if ((change == Change::kReplaced || change == Change::kInserted) && at < now.items.size())
      keysTouched.insert(Lower(now.items[at].key));
    ASSERT_NO_FATAL_FAILURE(ExpectBibtexAlike(dir, oldText, nowText, keysTouched, what));
  }

  // Every write path on the file at `path`.
  void EveryWritePath(const std::string& text) {
    original = text;
    Fresh();
    const int32_t count = CountEntries();
    ASSERT_EQ(DeclaredCount(Read(text)), count) << "the reference reader and the program "
                                                   "count the entries alike";
    const auto entryAt = [](int32_t n) {
      return [n](const Reading& r) { return IndexOfEntry(r, n); };
    };
    const auto behindEntry = [](int32_t n) {
      return [n](const Reading& r) { return IndexOfEntry(r, n) + 1; };
    };
    Check("Add, Quit", Change::kNone, [&] { Add("Q"); return std::string(); },
          [](const Reading&) { return std::string::npos; });
    Check("Add at the end of the file", Change::kInserted, [&] { return Add("E"); },
          [](const Reading& r) { return r.items.size(); });
    if (count == 0) return;
    Check("Add in front of the first entry", Change::kInserted, [&] { return Add("F"); },
          entryAt(1));
    Check("Add before an entry chosen from the list", Change::kInserted,
          [&] { return Add("B\r"); }, entryAt(1));
    for (int32_t t : SpreadEntries(count, 3)) {
      const std::string at = " at entry " + std::to_string(t);
      Check("a field edited" + at, Change::kReplaced, [&] {
        EXPECT_TRUE(Reach(t));
        Entry edited = e;
        const int title = FieldNumber("title");
        if (edited.Has(title)) {
          edited.slotValue[edited.slotOf[title]] = "Changed by the integrity test";
        } else {
          const int s = edited.NewSlot();
          edited.slotName[s] = "title";
          edited.slotValue[s] = "Added by the integrity test";
          edited.slotOf[title] = s;
        }
        EXPECT_EQ(RewriteEntry(store, edited.headerLine, edited, RewriteMode::kReplace, p,
                               e.label, reporter),
                  SaveOutcome::kSaved);
        return std::string();
      }, entryAt(t));
      Check("the key renamed" + at, Change::kReplaced, [&] {
        EXPECT_TRUE(Reach(t));
        Entry renamed = e;
        renamed.label = e.label + "Renamed";
        EXPECT_EQ(RewriteEntry(store, renamed.headerLine, renamed, RewriteMode::kReplace, p,
                               e.label, reporter),
                  SaveOutcome::kSaved);
        return std::string();
      }, entryAt(t));
      Entry cut;
      Check("Cut" + at, Change::kRemoved, [&] {
        EXPECT_TRUE(Reach(t));
        cut = e;
        Entry gone = e;
        EXPECT_EQ(RewriteEntry(store, gone.headerLine, gone, RewriteMode::kDelete, p, "",
                               reporter),
                  SaveOutcome::kSaved);
        return std::string();
      }, entryAt(t));
      if (t > CountEntries()) continue;
      Check("Paste of the cut entry" + at, Change::kInserted, [&] {
        EXPECT_TRUE(Reach(t));
        Entry pasted = cut;
        pasted.entryNumber = e.entryNumber;
        pasted.matchNumber = e.matchNumber;
        pasted.headerLine = e.headerLine;
        pasted.headerAt = e.headerAt;
        EXPECT_EQ(RewriteEntry(store, pasted.headerLine, pasted, RewriteMode::kInsert, p, "",
                               reporter),
                  SaveOutcome::kSaved);
        return cut.label;
      }, entryAt(t), true);
      if (t == 1) continue;
      Check("Replace by the first entry" + at, Change::kReplaced, [&] {
        EXPECT_TRUE(Reach(1));
        Entry copy = e;
        EXPECT_TRUE(Reach(t));
        const std::string oldName = e.label;
        copy.entryNumber = e.entryNumber;
        copy.matchNumber = e.matchNumber;
        copy.headerLine = e.headerLine;
        copy.headerAt = e.headerAt;
        EXPECT_EQ(RewriteEntry(store, copy.headerLine, copy, RewriteMode::kReplace, p, oldName,
                               reporter),
                  SaveOutcome::kSaved);
        return std::string();
      }, entryAt(t));
    }
    for (int32_t t : SpreadEntries(count, 3)) {
      const std::string at = " at entry " + std::to_string(t);
      Check("Add, Current" + at, Change::kInserted,
            [&] { EXPECT_TRUE(Reach(t)); return Add("C"); }, entryAt(t));
      Check("Add, After Current" + at, Change::kInserted,
            [&] { EXPECT_TRUE(Reach(t)); return Add("A"); }, behindEntry(t));
      Check("Add, Number" + at, Change::kInserted,
            [&] { return Add("N" + std::to_string(t) + "\r"); }, entryAt(t));
    }
  }
};

TEST_F(IntegrityCorpus, EveryWritePathChangesOnlyTheIntendedItem) {
  for (const Sample& sample : kSamples) {
    SCOPED_TRACE(sample.name);
    ASSERT_NO_FATAL_FAILURE(EveryWritePath(sample.text));
  }
  const std::vector<std::string> files = CorpusFiles();
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    ASSERT_NO_FATAL_FAILURE(EveryWritePath(ReadWhole(path)));
  }
  std::cout << std::size(kSamples) << " samples and " << files.size()
            << " corpus files, " << changes << " changes checked"
            << (HaveBibtex() ? ", BibTeX's reading compared" : ", without bibtex") << "\n";
}

// Dump All into an empty dump file: every item that is no declared entry
// is copied with its bytes, in its place among the entries.
TEST(IntegrityDump, DumpAllCarriesEveryItemThatIsNoEntry) {
  // The types and fields the reference reader takes for declared.
  std::string config = "\\parameters{\nversion = 1.3b\nauxdir = [bibdir]\n}\n\\fields{\n";
  for (std::string field : kFields) {
    if (field.back() == '#') field.pop_back();
    config += field + "\n";
  }
  config += "}\n\\entrytypes{\n";
  for (const char* type : kTypes) config += std::string(type) + "{title}\n";
  config += "}\n\\showformat{\n<<title>>\n}\nend\n";
  std::vector<std::pair<std::string, std::string>> files;
  for (const Sample& sample : kSamples) files.push_back({sample.name, sample.text});
  for (const std::string& path : CorpusFiles()) files.push_back({path, ReadWhole(path)});
  for (const auto& [name, text] : files) {
    SCOPED_TRACE(name);
    const Reading old = Read(text);
    if (DeclaredCount(old) == 0) continue;
    SessionOptions options = OnFile(text, {"/d", "dump.bib"});
    options.config = config;
    ScreenSession s(options);
    s.Type("DAY");
    ASSERT_NE(s.Screen().find(" Dumped "), std::string::npos) << s.Screen();
    s.Type("<enter>");
    const Reading dumped = Read(s.ReadFile("dump.bib"));
    std::vector<std::string> before, after;
    // (The dump file has its own line ends, LFs.)
    const auto asDumped = [](const Item& item) {
      std::string bytes = item.bytes;
      for (size_t at; (at = bytes.find("\r\n")) != std::string::npos;) bytes.erase(at, 1);
      std::replace(bytes.begin(), bytes.end(), '\r', '\n');
      return IsDeclared(item.type) ? "entry " + item.key : bytes;
    };
    for (const Item& item : old.items) before.push_back(asDumped(item));
    for (const Item& item : dumped.items) after.push_back(asDumped(item));
    EXPECT_EQ(after, before);
  }
}

}  // namespace
}  // namespace kiplex
