// Fuzz target: any configuration file is either accepted or refused with a
// fatal message (which ends the program), never a crash; an accepted one
// then draws an entry of every declared type through its ShowFormat.
#include "bib/entry.h"
#include "bib/fields.h"
#include "config/config_error.h"
#include "config/config_loader.h"
#include "config/showformat.h"
#include "fuzz_support.h"
#include "view/renderer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiplex;
  fuzz::StartScreen();
  const std::string path = fuzz::WriteInput("test.cfg", data, size);
  ClearFieldsAndTypes();
  ClearShowFormat();
  StartStage stage = StartStage::kBeforeConfiguration;
  Config config;
  bool loaded = false;
  fuzz::QuietReporter quiet;
  try {
    LoadConfiguration(path, false, false, quiet, stage, config);
    loaded = true;
  } catch (const FatalError&) {
  }
  if (!loaded) return 0;
  if (Fields.count > kMaxFields || EntryTypes.count > kMaxEntryTypes)
    fuzz::Fail("more fields or types than the tables hold");
  Entry entry;
  StringMacroTable macros;
  for (int f = 1; f <= Fields.count; ++f) {
    const int slot = entry.NewSlot();
    entry.slotName[slot] = Fields.decl[f].name;
    entry.slotValue[slot] = f % 3 ? "Value of " + Fields.decl[f].name : std::string(300, 'w');
    entry.slotOf[f] = slot;
  }
  entry.label = "key";
  for (int t = 1; t <= EntryTypes.count; ++t) {
    entry.type = EntryTypes.type[t].name;
    const int lines = Draw(entry, macros, 0, false, true);
    if (lines > 1) Draw(entry, macros, lines - 1, true, false);
  }
  return 0;
}
