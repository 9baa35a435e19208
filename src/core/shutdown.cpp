#include "core/shutdown.h"

#include "store/aux_file.h"
#include "files/filenames.h"
#include "store/scanner.h"
#include "tui/input.h"
#include "tui/screen.h"

namespace kiplex {

void ShutDown(bool eraseAux) {
  CurrentBibFile.Close();
  if (eraseAux && !AuxFileName.empty()) EraseFile(AuxFileName);
  if (MouseInUse) {
    ShowMouse();
    MouseReset();
  }
  RestoreScreen();
}

}  // namespace kiplex
