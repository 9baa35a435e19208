// The dump's two choices about what is written: the format menu (whole
// entries, labels only, the configured dump formats, fields picked by
// hand) and the Normal/Sort menu.
#pragma once

#include "config/menu_formats.h"
#include "dump/dump_settings.h"
#include "tui/widgets.h"

namespace kiplex {

// The format menu at (row, col), built from the configuration's dump
// `formats`; the choice changes the settings' fields.
void ChooseDumpFormat(DumpSettings& settings, MenuRecord& menu, const MenuFormatTable& formats,
                      int row, int col);
// The mode menu at (row, col).
void ChooseDumpMode(DumpSettings& settings, MenuRecord& menu, int row, int col);

}  // namespace kiplex
