#include "core/shutdown.h"

#include "tui/screen.h"

namespace kiplex {

void ShutDown() { RestoreScreen(); }

}  // namespace kiplex
