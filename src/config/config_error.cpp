#include "config/config_error.h"

namespace kiplex {

StartStage StartupStage = StartStage::kBeforeConfiguration;

void FatalConfigError(const std::string& message) { throw FatalError{message}; }

}  // namespace kiplex
