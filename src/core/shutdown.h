// Shutting down in order: the bibliography file closed, the aux file erased
// (unless a failed rebuild left the latest contents in it), the mouse and
// the screen given back.
#pragma once

namespace kiplex {

class Store;

void ShutDown(Store& store, bool eraseAux = true);
// The mouse and the screen given back (the end of a run that opened no file).
void ReleaseTerminal();

}  // namespace kiplex
