#include "files/io_error.h"

#include "host/raw_file.h"

namespace kiplex {

void RuntimeError(int err) {
  if (err < 0) err = -err;  // some system calls report -errno
  throw RuntimeErrorExit{err, ErrorText(err)};
}

}  // namespace kiplex
