/*
 * Settles one bibliography file name in a loop that ends with a full name, an empty one, or a
 * refused name handed back to the caller. Each pass resolves the name, checks the file and, when
 * an existing file is wanted, offers to create a missing one. Other failures lead back to the
 * input box, with the last name as its preset.
 */
#include "dialogs/bib_file_question.h"

#include "config/parameters.h"
#include "dialogs/find_file.h"
#include "files/filenames.h"
#include "tui/colours.h"
#include "tui/line_editor.h"
#include "tui/screen.h"
#include "tui/widgets.h"

namespace kiplex {

namespace {

// The " Bib File: " input in its box; returns the answer.
std::string AskName(const std::string& preset, int row, int col) {
  OpenWindow({row, col, 3, 60}, ShadowedBox(Colour(kDialog1)).Growing());
  std::string answer = preset;
  LineEditor(" Bib File: ", answer, row + 1, col + 1, 128, 58,
             ForbidAllBut(FileNameChars() + "*?"));
  CloseWindow();
  return answer;
}

}  // namespace

std::string NotRegularFileText(const std::string& name) {
  return FileCheckText(FileCheck::kNotRegular, name);
}

bool AskBibFile(std::string& name, bool askFirst, bool test, bool threeButtons, bool& readOnly,
                int row, int col) {
  // The first pass may skip the box, but the loop step sets ask, so every continue below leads to
  // the question.
  bool ask = askFirst;
  for (;; ask = true) {
    if (ask) {
      name = AskName(name, row, col);
      if (name.empty()) return true;
    }
    const std::string found = ResolveFileName(name, Params.defaultExtension);
    if (found.empty()) continue;
    const FileCheck check = CheckFile(found, false);
    if (check == FileCheck::kNotRegular) {
      if (!ask) {
        name = found;
        return false;
      }
      ShowError(NotRegularFileText(found));
      continue;
    }
    // A file that cannot be read is refused here, whether or not it is
    // read at once: reading it later would end the program.
    if (check == FileCheck::kUnreadable) {
      ShowError(FileCheckText(check, found));
      continue;
    }
    if (check == FileCheck::kOk) {
      readOnly = IsReadOnly(found);
    } else if (test) {
      const std::string text = " File " + found + " does not exist. ";
      // Both boxes are brought to one numbering: 1 asks for another name, 3 gives up, and anything
      // else creates the file. The two-button box yields only 1 or 2.
      const int answer = threeButtons ? AskThree(text, "New name", "Create", "Abort")
                                      : (AskTwo(text, "", "New Name", "Create") ? 1 : 2);
      if (answer == 1) continue;
      if (answer == 3) {
        name.clear();
        return true;
      }
      if (!CreateEmptyFile(found)) {
        ShowError(" Can't create file " + found + "! ");
        continue;
      }
      readOnly = false;
    }
    name = found;
    return true;
  }
}

}  // namespace kiplex
