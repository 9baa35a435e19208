// A bibliography of one book entry a label, each titled "Title <label>",
// for the screen tests that only need entries to move between.
#pragma once

#include <string>
#include <vector>

namespace kiplex {

inline std::string BookEntries(const std::vector<std::string>& labels) {
  std::string text;
  for (const std::string& label : labels)
    text += "@book{" + label + ",\n  title = {Title " + label + "}\n}\n\n";
  return text;
}

}  // namespace kiplex
