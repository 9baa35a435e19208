#include "config/parameters.h"

namespace kiplex {

Parameters Params;

}  // namespace kiplex
