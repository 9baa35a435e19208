// Shutting down in order: files closed, a leftover aux file erased, the
// mouse and the screen given back.
#pragma once

namespace kiplex {

void ShutDown();

}  // namespace kiplex
