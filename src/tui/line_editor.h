// The line editor: every one-line input of the program. It edits a short
// text behind a prompt on one screen row, scrolling sideways, with the
// registers offered in inputs kRegisterInputWidth columns wide. What the inputs do
// beyond the screen (the check of a text as the user leaves it, the
// registers, the mouse's text pointer) comes from the layers above as
// LineEditorRules, set once as the program starts.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "tui/forbidden_set.h"

namespace kiplex {

// Each rule may be missing: the text then stands as typed, [S] and [R] do
// nothing and the text cursor is not marked.
struct LineEditorRules {
  // Repairs the text in place, within `limit` characters, and returns the
  // error to show before it; "" when the text may stand as it is.
  std::string (*repair)(std::string& text, size_t limit) = nullptr;
  // The register the user picks in the list of registers (to recall one, or
  // to store into one); 0 when none was picked.
  std::function<char(bool recall)> chooseRegister;
  std::function<void(char key, std::string_view text)> storeRegister;
  std::function<std::string(char key)> recallRegister;
  // Whether the cell under the text cursor is painted as the mouse's text
  // pointer.
  bool (*markCursor)() = nullptr;
};
void SetLineEditorRules(const LineEditorRules& rules);

// The width of the inputs that offer the registers ([S] and [R], Alt-S and
// Alt-R); no other input has it.
constexpr int kRegisterInputWidth = 74;

// The prompt is written at (row, column) and the text right after it; the
// field is `width` columns, prompt included. The caller has opened a box
// whose top-left corner is at (row - 1, column - 1): the close button, "[ok]"
// and the register buttons go on its frame. Returns when the user leaves
// with Enter, "[ok]" or the close button (which brings back the text as it
// was, and makes the result false); unbalanced braces are reported and
// repaired on the way out.
bool LineEditor(const std::string& prompt, std::string& text, int row, int column, int maxLength,
                int width, const ForbiddenSet& forbidden);

}  // namespace kiplex
