// Shutting down in order: the bibliography file closed, the aux file erased
// (unless a failed rebuild left the latest contents in it), the mouse and
// the screen given back.
#pragma once

namespace kiplex {

void ShutDown(bool eraseAux = true);

}  // namespace kiplex
