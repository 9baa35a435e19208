// A fixture for the bibliography store: a small field and type table,
// default parameters, bibliography files written into a fresh directory and
// made current (several of them linked), and the moves a user makes.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "bib/entry.h"
#include "bib/fields.h"
#include "bib/pattern.h"
#include "config/parameters.h"
#include "fresh_globals.h"
#include "store/bibfiles.h"
#include "store/navigation.h"
#include "store/parser.h"
#include "store/scanner.h"
#include "store/store.h"

namespace kiplex {

inline void DeclareFields(std::initializer_list<const char*> fields,
                          std::initializer_list<const char*> types) {
  ClearFieldsAndTypes();
  for (const char* f : fields) {
    std::string name = f;
    const bool num = !name.empty() && name.back() == '#';  // "year#" declares a num field
    if (num) name.pop_back();
    Fields.decl[++Fields.count] = FieldDecl{name, false, num};
  }
  Fields.declaredCount = Fields.count;
  for (const char* t : types) EntryTypes.type[++EntryTypes.count].name = t;
}

inline void DeclareStandardFields() {
  DeclareFields({"author", "title", "journal", "year#", "month", "note", "abstract", "publisher"},
                {"article", "book", "misc", "inproceedings"});
}

class StoreTest : public FreshGlobalsTest {
 protected:
  Store store;
  std::string dir;
  Entry e;
  Pattern p;

  void SetUp() override {
    char tmpl[] = "/tmp/kiplex-store-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    DeclareStandardFields();
    store.files = BibFileTable{};
    e = Entry{};
    p = Pattern{};
  }
  void TearDown() override {
    store.reader.Close();  // before its directory goes
    std::string cmd = "rm -rf '" + dir + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }

  std::string WriteFile(const std::string& name, const std::string& text) {
    const std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // Makes the files current (linked when there are several) and rewinds.
  void Use(const std::vector<std::string>& paths) {
    store.files = BibFileTable{};
    for (size_t i = 0; i < paths.size(); ++i) {
      store.files.slot[i + 1].name = paths[i];
      store.files.linkOrder[i + 1] = static_cast<int>(i + 1);
    }
    store.files.current = 1;
    store.files.currentName = paths[0];
    store.files.link = paths.size() > 1;
    store.files.linkCount = store.files.link ? static_cast<int>(paths.size()) : 0;
    e = Entry{};
    Rewind(store, e);
  }
  void UseText(const std::string& text) { Use({WriteFile("test.bib", text)}); }

  // The Next command: the entry after the current one, wrapping around.
  bool Next() {
    bool ok = true;
    GotoEntry(store, e, e.matchNumber + 1, true, "", p, ok);
    return ok && e.matchNumber > 0;
  }
  // The Back command.
  void Back() {
    if (e.matchNumber < 2) return;
    bool ok = true;
    GotoEntry(store, e, e.matchNumber - 1, true, "", p, ok);
  }
  bool GotoNumber(int32_t n) {
    bool ok = true;
    GotoEntry(store, e, n, true, "", p, ok);
    return ok;
  }
  bool GotoLabel(const std::string& label) {
    bool ok = true;
    GotoEntry(store, e, 0, true, label, p, ok);
    return ok;
  }
  // A one-term pattern: `text` in the field.
  void SetPattern(int field, const std::string& text) {
    p = Pattern{};
    p.tokenCount = 1;
    p.termCount = 1;
    p.stackDepth = 1;
    p.tokens[1] = 1;
    p.fieldCounts[1] = 1;
    p.fieldLists[1][1] = static_cast<uint8_t>(field);
    p.SetTerm(1, text);
    p.on = true;
  }
};

}  // namespace kiplex
