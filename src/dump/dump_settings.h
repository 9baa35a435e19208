// What the Dump command keeps for the whole run: which fields are written,
// normal or sort mode, whether the dump file is already open for this run's
// dumps, and the format menu's remembered choice. The file's name itself is
// the DumpFile setting.
#pragma once

#include <string>

#include "store/writer.h"

namespace kiplex {

struct DumpSettings {
  // The fields written; all of them at start (whole entries). None of the
  // declared fields chosen means labels only.
  FieldSelection fields = FieldSelection::All();
  bool sortMode = false;  // one line of values per entry
  // The dump file was created or appended to under the current mode and
  // field choice: further dumps append without asking.
  bool fileOpen = false;
  bool newName = false;  // DumpFile got a new name not yet used for a dump
  int formatChoice = 1;  // the format menu's item preselected next time

  bool LabelsOnly() const;
};

// Gives DumpFile a new name (empty for none); a changed name is dumped to
// afresh, asking Append or Overwrite when it exists.
void SetDumpFileName(DumpSettings& settings, const std::string& name);

}  // namespace kiplex
