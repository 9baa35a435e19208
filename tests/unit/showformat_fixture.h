// Shared set-up of the ShowFormat compiler and renderer tests: a small field
// and entry-type table, a configuration section given as lines, a headless
// screen, entries built from name/value pairs, and fatal messages caught.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "bib/entry.h"
#include "bib/fields.h"
#include "bib/tex_text.h"
#include "config/config_error.h"
#include "config/line_source.h"
#include "config/showformat.h"
#include "core/app.h"
#include "fresh_globals.h"
#include "headless_screen.h"
#include "host/clock.h"
#include "host/headless_terminal.h"
#include "store/bibfiles.h"
#include "tui/colours.h"
#include "tui/input.h"
#include "tui/screen.h"

namespace kiplex {

// Hands out the given lines one by one; next_ is the index of the line to come.
class VectorLines : public LineSource {
 public:
  explicit VectorLines(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  bool Next(std::string& line) override {
    // At the end `line` keeps its old text, so callers must look at the result.
    if (next_ >= lines_.size()) return false;
    line = lines_[next_++];
    return true;
  }
  // True as soon as the last line has been handed out, before Next has returned false.
  bool Exhausted() const override { return next_ >= lines_.size(); }

 private:
  std::vector<std::string> lines_;
  size_t next_ = 0;
};

class ShowFormatFixture : public FreshGlobalsTest {
 protected:
  StringMacroTable macros;  // the @string macros the drawings know
  void SetUp() override {
    // Fields and entry types are numbered from 1 in the order given, because the count is raised
    // before the name is stored. Number 0 is left free to mean "not found".
    DeclareFields({"author", "editor", "year", "journal", "pages", "note", "isbn"});
    for (const char* name : {"article", "book", "inbook", "misc"})
      EntryTypes.type[++EntryTypes.count].name = name;
    StartHeadlessScreen(terminal_, clock_, false);
    terminal_.SetIdleHandler([](int) {
      FAIL() << "the program waited for input";
      throw 0;
    });
  }

  void TearDown() override { RestoreScreen(); }

  static void DeclareFields(std::initializer_list<const char*> names) {
    // A second call in a test appends behind the fields already declared.
    for (const char* name : names) Fields.decl[++Fields.count].name = name;
    Fields.declaredCount = Fields.count;
  }

  static void Compile(const std::vector<std::string>& lines) {
    VectorLines source(lines);
    ReadShowFormatSection(source);
  }

  // What a fatal error wrote to standard output, or "no fatal error".
  static std::string FatalMessage(const std::function<void()>& action) {
    // The capture must start before the action and last until ReportFatalError has written its
    // message.
    testing::internal::CaptureStdout();
    try {
      action();
    } catch (const FatalError& error) {
      EXPECT_EQ(ReportFatalError(error.message, StartStage::kBeforeConfiguration), 1);
      return testing::internal::GetCapturedStdout();
    }
    // Ends the capture although its text is not wanted: googletest allows only one capture of
    // standard output at a time, so the next one would fail.
    testing::internal::GetCapturedStdout();
    return "no fatal error";
  }

  static Entry MakeEntry(const std::string& type, const std::string& label,
                         std::initializer_list<std::pair<const char*, std::string>> values) {
    Entry entry;
    entry.type = type;
    entry.label = label;
    entry.matchNumber = 1;
    entry.entryNumber = 1;
    for (const auto& [name, value] : values) {
      // Every pair gets its own slot, so a repeated name keeps both values and slotOf points to
      // the last.
      const int slot = entry.NewSlot();
      entry.slotName[slot] = name;
      entry.slotValue[slot] = value;
      // An undeclared name has number 0; it stays in its slot but cannot be found through slotOf.
      if (const int field = FieldNumber(name)) entry.slotOf[field] = slot;
    }
    return entry;
  }

  // Declared before the terminal, which is built from it.
  FakeClock clock_;
  HeadlessTerminal terminal_{clock_};
};

}  // namespace kiplex
