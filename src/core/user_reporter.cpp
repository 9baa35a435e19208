/*
 * Passes the store's and configuration's reports and questions on to the text-mode boxes. Name
 * checks keep state between calls: CheckName builds the list in a stream, and EndNameCheck must
 * follow to remove it.
 */
#include "core/user_reporter.h"

#include "bib/balance.h"
#include "bib/entry.h"
#include "edit/name_list.h"
#include "files/filenames.h"
#include "store/rebuild.h"
#include "text/text.h"
#include "tui/colours.h"
#include "tui/forbidden_set.h"
#include "tui/line_editor.h"
#include "tui/screen.h"
#include "tui/widgets.h"

namespace kiplex {

void UserReporter::Error(const std::string& text) { ShowError(text); }

void UserReporter::Message(const std::string& text) { ShowMessage(text); }

bool UserReporter::AskTwo(const std::string& text, const std::string& title,
                          const std::string& first, const std::string& second) {
  // Without the qualifier this would call the member itself and recurse without end.
  return kiplex::AskTwo(text, title, first, second);
}

std::string UserReporter::AskAuxDir(const std::string& current) {
  OpenWindow({10, 4, 3, 76}, ShadowedBox(Colour(kDialog1)).Growing());
  std::string answer = current;
  LineEditor(" Enter new AuxDir: ", answer, 11, 5, 255, kRegisterInputWidth,
             ForbidAllBut(FileNameChars() + ";[]"));
  CloseWindow();
  return answer;
}

// A value of more than 255 characters shows its first 252 and "...".
void UserReporter::Unbalanced(std::string_view value) {
  std::string shown(value);
  if (TextWidth(value) > kShortValueWidth) shown = CutText(value, kShortValueWidth - 3) + "...";
  kiplex::AskTwo(shown, " The following text is unbalanced: ", "OK", "");
}

// The list is built through a scratch entry, so the caller's current entry is not passed in.
// CheckEntryName may change label.
void UserReporter::CheckName(Store& store, std::string& label, const std::string& oldName,
                             Pattern& pattern) {
  Entry work;
  BuildNameList(store, names_, pattern, namesName_, work, oldName, *this);
  CheckEntryName(names_.get(), label);
}

void UserReporter::EndNameCheck() {
  // The name is needed to erase the file, so it is cleared only afterwards.
  DisposeStreamAndErase(names_, namesName_);
  namesName_.clear();
}

UserReporter& TheUserReporter() {
  // Created on the first call and shared by all callers, so a check begun through one call can be
  // ended through another.
  static UserReporter reporter;
  return reporter;
}

}  // namespace kiplex
