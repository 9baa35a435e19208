// What the store tells the user and asks while it works: error and message
// boxes, two-answer questions, a new aux-directory list, the box for an
// unbalanced value and the checks of a new entry name. Core answers with the
// real boxes and dialogs; tests answer from a script and record.
#pragma once

#include <string>
#include <string_view>

#include "bib/pattern.h"
#include "config/config_reporter.h"

namespace kiplex {

class Store;

class StoreReporter : public ConfigReporter {
 public:
  // A message box holding `text`; returns once the user has seen it.
  virtual void Message(const std::string& text) = 0;
  // A question box: `text` under `title`, answered by one of two buttons
  // (only the first when `second` is empty). True for the first.
  virtual bool AskTwo(const std::string& text, const std::string& title, const std::string& first,
                      const std::string& second) = 0;
  // " Enter new AuxDir: " with `current` to edit; the list as typed.
  virtual std::string AskAuxDir(const std::string& current) = 0;
  // Shows a value that is unbalanced on its way into a file (it is repaired
  // after the user has seen it).
  virtual void Unbalanced(std::string_view value) = 0;
  // The checks of `label` before an entry is written under it in place of
  // `oldName`, with the store's file still as it was read; they may change
  // `label`.
  // What they hold for it (the list of names) is let go by EndNameCheck,
  // called once the rebuild is over.
  virtual void CheckName(Store& store, std::string& label, const std::string& oldName,
                         Pattern& pattern) = 0;
  virtual void EndNameCheck() = 0;
};

}  // namespace kiplex
