/*
 * Throws the message as a FatalError, so callers need no return afterwards.
 */
#include "config/config_error.h"

namespace kiplex {

void FatalConfigError(const std::string& message) { throw FatalError{message}; }

}  // namespace kiplex
