// The configuration file as its section readers see it: lines one after the
// other, each cut to 255 characters, and whether the file is used up.
#pragma once

#include <string>

namespace kiplex {

class LineSource {
 public:
  virtual ~LineSource() = default;
  // Reads the next line into `line`; false when there is none left.
  virtual bool Next(std::string& line) = 0;
  // True once the line just read was the file's last one.
  virtual bool Exhausted() const = 0;
};

}  // namespace kiplex
