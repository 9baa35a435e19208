// The reporter of store and configuration tests: the user is a script of
// the boxes expected, in order, each with a text it must hold and the answer
// given (a button's name, or the line typed). Every box is recorded; a box
// the script does not expect fails the test.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "store/store_reporter.h"

namespace kiplex {

class ScriptedReporter : public StoreReporter {
 public:
  struct Step {
    std::string text;             // the box holds this text
    std::string answer;           // the button chosen, or the line typed
    std::function<void()> atBox;  // run when the box is shown
  };

  // The next box holds `text` and is answered with `answer`.
  void Expect(const std::string& text, const std::string& answer = "",
              std::function<void()> atBox = nullptr) {
    script_.push_back({text, answer, std::move(atBox)});
  }
  // Every expected box was shown.
  bool Done() const { return script_.empty(); }

  // The texts of all boxes and questions, in order.
  std::vector<std::string> shown;
  // The values shown as unbalanced (these need no script: each is "OK"ed).
  std::vector<std::string> unbalanced;
  // The labels the name checks were asked about, and how often they ended.
  std::vector<std::string> nameChecks;
  int nameCheckEnds = 0;
  // What the name check does to the label (nothing when empty).
  std::function<void(std::string&)> onCheckName;

  void Error(const std::string& text) override { Take(text); }
  void Message(const std::string& text) override { Take(text); }
  bool AskTwo(const std::string& text, const std::string& title, const std::string& first,
              const std::string& second) override {
    const std::string answer = Take(title + text);
    if (answer != first && answer != second)
      ADD_FAILURE() << "\"" << answer << "\" is no answer to: " << text;
    return answer == first;
  }
  std::string AskAuxDir(const std::string& current) override {
    return Take(" Enter new AuxDir: " + current);
  }
  void Unbalanced(std::string_view value) override { unbalanced.emplace_back(value); }
  void CheckName(Store&, std::string& label, const std::string&, Pattern&) override {
    nameChecks.push_back(label);
    if (onCheckName) onCheckName(label);
  }
  void EndNameCheck() override { ++nameCheckEnds; }

 private:
  std::string Take(const std::string& text) {
    shown.push_back(text);
    if (script_.empty()) {
      ADD_FAILURE() << "a box nobody expected: " << text;
      return "";
    }
    Step step = std::move(script_.front());
    script_.pop_front();
    EXPECT_NE(text.find(step.text), std::string::npos)
        << "expected a box with: " << step.text << "\nshown: " << text;
    if (step.atBox) step.atBox();
    return step.answer;
  }

  std::deque<Step> script_;
};

// Records every box; each question gets its second answer ("Continue",
// never "Abort", which would end the program).
class AnsweringReporter : public StoreReporter {
 public:
  std::vector<std::string> shown;
  void Error(const std::string& text) override { shown.push_back(text); }
  void Message(const std::string& text) override { shown.push_back(text); }
  bool AskTwo(const std::string& text, const std::string&, const std::string&,
              const std::string&) override {
    shown.push_back(text);
    return false;
  }
  std::string AskAuxDir(const std::string&) override { return ""; }
  void Unbalanced(std::string_view) override {}
  void CheckName(Store&, std::string&, const std::string&, Pattern&) override {}
  void EndNameCheck() override {}
};

}  // namespace kiplex
