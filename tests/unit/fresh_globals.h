// Every global of the program back at its value when the program starts, and
// the base fixture that puts them there before and after each test: a test
// sees nothing another one left behind, whatever the order they run in.
#pragma once

#include <gtest/gtest.h>

#include "bib/fields.h"
#include "bib/registers.h"
#include "bib/tex_text.h"
#include "config/parameters.h"
#include "config/showformat.h"
#include "faulty_filesystem.h"
#include "host/clock.h"
#include "host/terminal.h"
#include "store/rebuild.h"
#include "store/store.h"
#include "tui/colours.h"
#include "tui/input.h"
#include "tui/line_editor.h"
#include "tui/screen.h"

namespace kiplex {

// Touches no terminal: the one a test put in place may be gone already.
inline void ResetGlobals() {
  // host
  SetTerminal(nullptr);
  SetClock(nullptr);
  host::TestFileSystem().Clear();
  host::SetFileSystem(nullptr);
  // tui
  ResetScreen();
  ResetInput();
  SetResizeHandler(nullptr);
  SetLineEditorRules({});
  MouseInUse = false;
  ResetColours();
  // bib
  ClearFieldsAndTypes();
  // config
  Params = Parameters{};
  ClearShowFormat();
  // store (each test holds its own Store)
  SetRebuildHook(nullptr);
}

// The base of every fixture whose tests use the program's globals. The
// constructor and destructor do the work, so a fixture's own SetUp and
// TearDown need not call up to it, and the reset after a test runs once the
// fixture's terminal and clock are gone.
class FreshGlobalsTest : public ::testing::Test {
 protected:
  FreshGlobalsTest() { ResetGlobals(); }
  ~FreshGlobalsTest() override { ResetGlobals(); }
};

// The same for parameterised tests.
template <typename Param>
class FreshGlobalsTestWithParam : public FreshGlobalsTest,
                                  public ::testing::WithParamInterface<Param> {};

}  // namespace kiplex
