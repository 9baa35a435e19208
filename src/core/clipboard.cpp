#include "core/clipboard.h"

namespace kiplex {

Entry Clipboard;

}  // namespace kiplex
