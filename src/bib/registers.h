// The 36 memory registers, keyed "0".."9" and "A".."Z", each a text of at
// most 255 characters; held in a table indexed by the key's character code.
// The configuration fills them at start; the inputs store into and recall
// from them.
#pragma once

#include <string>
#include <string_view>

namespace kiplex {

constexpr int kRegisterLength = 255;

// The register of a key (upper case letter or digit); other keys have none.
bool IsRegisterKey(char key);

class RegisterTable {
 public:
  // The text of the key's register ("" for a key that has none).
  std::string& operator[](char key) { return text_[static_cast<unsigned char>(key)]; }
  const std::string& operator[](char key) const { return text_[static_cast<unsigned char>(key)]; }
  // Stores the text's first 255 characters (a UTF-8 sequence counts as one).
  void Store(char key, std::string_view text);
  // Whether any register holds text.
  bool AnyHeld() const;

 private:
  std::string text_[256];
};

}  // namespace kiplex
