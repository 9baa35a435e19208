// How the configuration tells the user about a setting it drops and goes on
// without: an error box that core shows (tests may record it instead).
#pragma once

#include <string>

namespace kiplex {

class ConfigReporter {
 public:
  virtual ~ConfigReporter() = default;
  // An error box holding `text`; returns once the user has seen it.
  virtual void Error(const std::string& text) = 0;
};

}  // namespace kiplex
