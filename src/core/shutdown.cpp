/*
 * Closes the store before releasing the terminal, and shows and resets the mouse before restoring
 * the screen.
 */
#include "core/shutdown.h"

#include "store/store.h"
#include "tui/input.h"
#include "tui/screen.h"

namespace kiplex {

void ShutDown(Store& store, bool eraseAux) {
  store.Close(eraseAux);
  ReleaseTerminal();
}

void ReleaseTerminal() {
  if (MouseInUse) {
    ShowMouse();
    MouseReset();
  }
  RestoreScreen();
}

}  // namespace kiplex
