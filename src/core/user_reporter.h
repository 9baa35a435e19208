// The store's and the configuration's reporter as the user meets it: error
// and message boxes, questions, the " Enter new AuxDir: " line, the box for
// an unbalanced value and the entry-name checks of the name list.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "files/stream.h"
#include "store/store_reporter.h"

namespace kiplex {

class UserReporter : public StoreReporter {
 public:
  void Error(const std::string& text) override;
  void Message(const std::string& text) override;
  bool AskTwo(const std::string& text, const std::string& title, const std::string& first,
              const std::string& second) override;
  std::string AskAuxDir(const std::string& current) override;
  void Unbalanced(std::string_view value) override;
  void CheckName(Store& store, std::string& label, const std::string& oldName,
                 Pattern& pattern) override;
  void EndNameCheck() override;

 private:
  std::unique_ptr<TextStream> names_;  // the name list of the check under way
  std::string namesName_;
};

// The reporter the program runs with.
UserReporter& TheUserReporter();

}  // namespace kiplex
