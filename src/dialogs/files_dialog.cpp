#include "dialogs/files_dialog.h"

#include <string>
#include <vector>

#include "config/parameters.h"
#include "dialogs/bib_file_question.h"
#include "dialogs/find_file.h"
#include "files/filenames.h"
#include "store/aux_file.h"
#include "store/bibfiles.h"
#include "store/store.h"
#include "text/text.h"
#include "tui/colours.h"
#include "tui/input.h"
#include "tui/line_editor.h"
#include "tui/screen.h"
#include "tui/widgets.h"

namespace kiplex {

namespace {

constexpr int kTop = 3, kLeft = 10, kHeight = 21, kWidth = 60;
// The row below the eight slots. selected_ can hold this value, so code that indexes the slot
// table with selected_ must rule it out first.
constexpr int kDumpRow = 9;
constexpr int kLabelCol = 14, kLabelWidth = 10, kNameCol = 25, kNameWidth = 37;
constexpr int kMarkCol = 12;

const std::string kButtonChars = "[]■abcdefghijklmnopqrstuvwxyz";

int ScreenRow(int row) { return 2 * row + 3; }

std::string Label(int row) {
  return row == kDumpRow ? "Dump File:" : "BibFile " + std::to_string(row) + ":";
}

// A long name shows its end, which tells the files apart.
std::string Shown(const std::string& name) {
  const int width = TextWidth(name);
  if (width <= kNameWidth) return name;
  // The surplus characters go from the front, turned into a byte offset because substr counts
  // bytes: a name of 40 characters loses its first 3.
  return name.substr(BytesOfChars(name, width - kNameWidth));
}

// Slot k takes a new name: its saved position is cleared and its backup
// state is that of another slot holding the same file.
void Rename(BibFileTable& table, int k, const std::string& name) {
  BibFile& slot = table.slot[k];
  slot = BibFile{};
  slot.name = name;
  // One file can be reached under two spellings, so SameFile is asked when the names differ. The
  // first match settles it.
  for (int j = 1; j <= kMaxBibFiles; ++j)
    if (j != k && !table.slot[j].name.empty() &&
        (table.slot[j].name == name || SameFile(table.slot[j].name, name))) {
      slot.savedBackupDone = table.slot[j].savedBackupDone;
      break;
    }
}

class Dialog {
 public:
  Dialog(Store& store, StoreReporter& reporter)
      : store_(store), reporter_(reporter), table_(store.files), dump_(Params.dumpFile) {
    if (table_.link) {
      // In LINK mode the marker follows the file being read, found through linkOrder, not through
      // table_.current.
      mark_ = table_.linkOrder[table_.linkPosition];
      selected_ = kDumpRow;
    } else {
      mark_ = table_.current;
    }
    // If the dialog opens in LINK mode no earlier slot is known, so unlinking leaves the marker on
    // the linked file being read.
    beforeLink_ = mark_;
  }

  bool Run(std::string& dumpName) {
    OpenWindow({kTop, kLeft, kHeight, kWidth}, ShadowedBox(Colour(kDialog1)));
    WriteOnFrame(2, Colour(kDialog3), "Files");
    for (;;) {
      Draw();
      const Outcome outcome = Handle(ReadKeyOrMouse());
      if (outcome == Outcome::kCancel) break;
      if (outcome == Outcome::kAccept) {
        CloseWindow();
        Accept();
        dumpName = dump_;
        if (MouseInUse) WaitMouseRelease(kClickRelease);
        return true;
      }
    }
    CloseWindow();
    if (MouseInUse) WaitMouseRelease(kClickRelease);
    return false;
  }

 private:
  enum class Outcome { kGoOn, kAccept, kCancel };

  void Draw() {
    FillRect(kTop + 1, kLeft + 1, kHeight - 2, kWidth - 2, U' ', Colour(kDialog1));
    for (int row = 1; row <= kDumpRow; ++row) {
      const std::string& name = row == kDumpRow ? dump_ : table_.slot[row].name;
      WriteStr(ScreenRow(row), kLabelCol, Label(row), Colour(kDialog3));
      WriteStr(ScreenRow(row), kNameCol, Shown(name), Colour(kDialog1));
    }
    PaintAttr(ScreenRow(selected_), kLabelCol, 1, kLabelWidth, Colour(kDialog2));
    if (table_.link) DrawBracket();
    else WriteStr(ScreenRow(mark_), kMarkCol, "->", Colour(kDialog1));
    FillRect(kTop + kHeight - 1, kLeft + 1, 1, kWidth - 2, Cp437(0xCD), Colour(kDialog1));
    if (MouseInUse) {
      WriteOnFrame(1, Colour(kDialog1), kCloseButton);
      WriteOnFrame(4, Colour(kDialog1), table_.link ? "[unlink]" : "[link]");
      WriteOnFrame(6, Colour(kDialog1), "[ok]");
    }
  }

  // The linked rows joined by a line, the current one pointed at.
  void DrawBracket() {
    const int first = ScreenRow(table_.linkOrder[1]);
    const int last = ScreenRow(table_.linkOrder[table_.linkCount]);
    for (int r = first + 1; r < last; ++r) PutChar(r, kMarkCol, Cp437(0xB3), Colour(kDialog1));
    for (int i = 1; i <= table_.linkCount; ++i) {
      const int k = table_.linkOrder[i], r = ScreenRow(k);
      const char32_t corner = i == 1                  ? Cp437(0xDA)
                              : i == table_.linkCount ? Cp437(0xC0)
                                                      : Cp437(0xC3);
      PutChar(r, kMarkCol, corner, Colour(kDialog1));
      PutChar(r, kMarkCol + 1, k == mark_ ? U'>' : Cp437(0xC4), Colour(kDialog1));
    }
  }

  Outcome Handle(uint8_t key) {
    if (key == kKeyExtended) {
      // An extended key takes two reads. The scan code is fetched in LINK mode too, or it would be
      // taken for the next key.
      const uint8_t scan = ReadKey();
      if (!table_.link && scan == kScanUp) selected_ = selected_ == 1 ? kDumpRow : selected_ - 1;
      if (!table_.link && scan == kScanDown) selected_ = selected_ == kDumpRow ? 1 : selected_ + 1;
      return Outcome::kGoOn;
    }
    if (key == kKeyMouse) return Mouse();
    if (key == kKeyEnter) return Outcome::kAccept;
    if (key == kKeyEsc) return Outcome::kCancel;
    if (key >= '1' && key <= '8') {
      if (!table_.link) selected_ = key - '0';
    } else if (key == 'd' || key == 'D') {
      selected_ = kDumpRow;
    } else if (key == 'c' || key == 'C') {
      MakeCurrent();
    } else if (key == ' ') {
      EditName();
    } else if (key == 'l' || key == 'L') {
      SwitchLink();
    }
    return Outcome::kGoOn;
  }

  Outcome Mouse() {
    const int row = MouseRow(), col = MouseCol();
    const int relRow = row - kTop, relCol = col - kLeft;
    Outcome outcome = Outcome::kGoOn;
    if (relRow >= 2 && relRow <= 18 && relRow % 2 == 0) {
      const int clicked = relRow / 2;
      if (!table_.link || clicked == kDumpRow) {
        const bool again = clicked == selected_;
        selected_ = clicked;
        if (col >= 11 && col <= 13) {
          MakeCurrent();
        } else if (col >= 22) {
          Draw();
          WaitMouseRelease(kClickRelease);
          EditName();
          return outcome;
        } else if (again) {
          MakeCurrent();
        }
      }
    } else if (relRow >= 0 && relRow < kHeight && relCol >= 0 && relCol < kWidth) {
      const std::string word = GrabWord(row, col, kButtonChars).word;
      if (word == "[ok]") outcome = Outcome::kAccept;
      if (word == kCloseButton) outcome = Outcome::kCancel;
      if (word == "[link]" || word == "[unlink]") SwitchLink();
    }
    WaitMouseRelease(kClickRelease);
    return outcome;
  }

  void MakeCurrent() {
    // Only the marker moves; table_.current is set in Accept. An empty slot may be marked, and
    // Accept then asks for its name.
    if (!table_.link && selected_ != kDumpRow) mark_ = selected_;
  }

  void SwitchLink() {
    if (table_.link) {
      table_.link = false;
      mark_ = beforeLink_;
      return;
    }
    std::vector<std::string> notices;
    const int count = CollectLinkOrder(table_, &notices);
    for (const std::string& notice : notices) ShowMessage(notice);
    if (count < 2) return;
    table_.link = true;
    table_.linkCount = count;
    table_.linkPosition = 1;
    beforeLink_ = mark_;
    mark_ = table_.linkOrder[1];
    selected_ = kDumpRow;
  }

  // The one-line input over the row, until the answer is empty or a legal
  // file name (wildcards resolved through the list of matches).
  std::string AskName(const std::string& preset) {
    const int top = ScreenRow(selected_);
    const std::string prompt =
        selected_ == kDumpRow ? " Dump File: " : " BibFile " + std::to_string(selected_) + ": ";
    std::string answer = preset;
    for (;;) {
      OpenWindow({top, kLeft, 3, kWidth}, PlainBox(Colour(kDialog1)).Growing());
      LineEditor(prompt, answer, top + 1, kLeft + 1, 128, 58, ForbidAllBut(FileNameChars() + "*?"));
      CloseWindow();
      if (answer.empty()) return answer;
      FindFile(answer, ".bib", Params.texInputs,
               selected_ == kDumpRow ? FileUse::kWrite : FileUse::kRead);
      if (IsLegalFileName(answer)) return ExpandPath(answer);
    }
  }

  // The refusal of a name typed into the selected row (the one test of
  // what may be opened: read for a slot, also written for the dump file);
  // "" when it is taken. A file that does not exist yet is taken.
  std::string Refusal(const std::string& name) const {
    if (name.empty()) return "";
    const FileCheck check = CheckFile(name, false);
    if (check == FileCheck::kNotRegular || selected_ != kDumpRow) return FileCheckText(check, name);
    return IsReadOnly(name) ? " File " + name + " is ReadOnly! " : "";
  }

  void EditName() {
    std::string name = selected_ == kDumpRow ? dump_ : table_.slot[selected_].name;
    for (;;) {
      name = AskName(name);
      const std::string refusal = Refusal(name);
      if (refusal.empty()) break;
      ShowError(refusal);
    }
    if (selected_ == kDumpRow) {
      dump_ = name;
      return;
    }
    const int k = selected_;
    if (!name.empty()) {
      if (name != table_.slot[k].name) Rename(table_, k, name);
      return;
    }
    if (k == mark_) {
      int next = 0;
      for (int i = 1; i < kMaxBibFiles && next == 0; ++i) {
        const int j = (k - 1 + i) % kMaxBibFiles + 1;
        if (!table_.slot[j].name.empty()) next = j;
      }
      if (next == 0) {
        ShowError(" You can't erase all files! ");
        return;
      }
      mark_ = next;
    }
    table_.slot[k] = BibFile{};
  }

  void Accept() {
    if (table_.link) {
      // The same linked files as before (also after switching LINK off and
      // on again): reading goes on where it was, in the file it was in.
      // Otherwise it starts with the first linked file, and the Files
      // command finds the entry again.
      if (SameLinkedFiles(store_.files, table_)) {
        table_.linkPosition = store_.files.linkPosition;
        table_.current = store_.files.current;
      } else {
        table_.linkPosition = 1;
        table_.current = table_.linkOrder[1];
      }
    } else {
      table_.current = mark_;
      BibFile& slot = table_.slot[mark_];
      std::string name = slot.name;
      bool readOnly = false;
      for (bool ask = name.empty();; ask = true) {
        if (!AskBibFile(name, ask, true, false, readOnly, 10, 10)) {
          // A directory, a device or a pipe: its name is asked for again.
          ShowError(NotRegularFileText(name));
          continue;
        }
        if (!name.empty()) break;
        ShowError(" Current bibfile name can't be empty! ");
      }
      if (name != slot.name) Rename(table_, mark_, name);
    }
    const std::string oldName = store_.files.currentName;
    // The reading state stays the main loop's: it compares the names and
    // reopens the file when the current one changed.
    table_.currentName = store_.files.currentName;
    table_.readOnly = store_.files.readOnly;
    table_.backupDone = store_.files.backupDone;
    store_.files = table_;
    const std::string& newName = store_.files.slot[store_.files.current].name;
    if (newName != oldName && Params.auxName1.empty() &&
        Params.auxDir.find("[bibdir]") != std::string::npos)
      ChooseAuxFile(store_, store_.auxFileName, AuxSpaceNeeded(FileSize(newName)), false,
                    reporter_);
  }

  Store& store_;
  StoreReporter& reporter_;
  BibFileTable table_;
  std::string dump_;
  int selected_ = 1;
  int mark_ = 1;        // the slot that becomes current
  int beforeLink_ = 1;  // the slot current before LINK mode was switched on
};

}  // namespace

bool FilesDialog(Store& store, StoreReporter& reporter, std::string& dumpName) {
  return Dialog(store, reporter).Run(dumpName);
}

}  // namespace kiplex
