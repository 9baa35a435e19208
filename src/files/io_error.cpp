#include "files/io_error.h"

#include "host/raw_file.h"

namespace kiplex {

void RuntimeError(int err) { throw RuntimeErrorExit{err, ErrorText(err)}; }

}  // namespace kiplex
