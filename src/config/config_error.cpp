#include "config/config_error.h"

namespace kiplex {

int StartupStage = 0;

void FatalConfigError(const std::string& message) { throw FatalError{message}; }

}  // namespace kiplex
