// The configuration file as a line source: lines without their ends, each
// cut to 255 characters, every tab turned into a blank (the file's one rule
// for tabs: they count as blanks everywhere), read forward and rewound for
// the second pass.
#pragma once

#include <fstream>
#include <string>

#include "config/line_source.h"

namespace kiplex {

constexpr size_t kConfigLineLength = 255;

class ConfigFile : public LineSource {
 public:
  // Opens the file; false when it cannot be read.
  bool Open(const std::string& name);
  bool Next(std::string& line) override;
  bool Exhausted() const override { return exhausted_; }
  // Back to the first line.
  void Rewind();
  void Close();
  // A read of the file failed (not its end): the error number, else 0.
  int ReadError() const { return readError_; }

 private:
  void CheckEnd();
  std::ifstream in_;
  bool exhausted_ = true;
  int readError_ = 0;
};

}  // namespace kiplex
