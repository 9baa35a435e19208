// Letters typed quickly one after the other as one prefix, for the lists
// that jump to the item a typed name begins: a key within a second of the
// one before adds to the prefix, a later one starts it afresh.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kiplex {

class TypedPrefix {
 public:
  static constexpr int64_t kPauseMs = 1000;
  // The prefix once the key is added.
  const std::string& Add(uint8_t key);
  const std::string& Text() const { return text_; }
  // The prefix is one letter typed again and again ("ee"): where no name
  // begins with it, the lists step to the next name the letter begins.
  bool Repeats() const;
  // Starts the prefix afresh with the key alone.
  void Restart(uint8_t key) { text_.assign(1, static_cast<char>(key)); }
  // The text begins with the prefix, letter case aside.
  static bool Begins(std::string_view text, std::string_view prefix);

 private:
  std::string text_;
  int64_t lastMs_ = 0;
};

}  // namespace kiplex
