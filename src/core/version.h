// The program's version, as the usage text, --version and the About box show it.
#pragma once

namespace kiplex {

constexpr const char* kVersion = "1.3b";
constexpr const char* kVersionDate = "June 1993";

}  // namespace kiplex
