#include "edit/entry_editor.h"

#include <string>
#include <vector>

#include "bib/fields.h"
#include "bib/line_text.h"
#include "config/parameters.h"
#include "edit/capitalize.h"
#include "edit/field_chooser.h"
#include "edit/field_text_editor.h"
#include "text/text.h"
#include "tui/colours.h"
#include "tui/forbidden_set.h"
#include "tui/input.h"
#include "tui/line_editor.h"
#include "tui/pick_list.h"
#include "tui/screen.h"
#include "view/renderer.h"

namespace kiplex {

namespace {

enum Command { kType = 1, kName, kWhich, kFields, kDefault, kClear, kCopy, kPaste, kSave, kQuit };

constexpr int kVisibleLines = 22;
constexpr int kTypeColumns = 3, kTypeWidth = 15;
constexpr int kLabelLength = 50, kLabelWidth = 46;

// The characters of the words on the frame lines: the arrows, "!" .. "~"
// and the label's own characters, so that a label with letters beyond
// ASCII is one word too.
std::string FrameWordChars(const std::string& label) {
  // A blank is not in the basic set, so words on the frame end at one.
  std::string set = EncodeUtf8(Cp437(0x1E)) + EncodeUtf8(Cp437(0x1F));
  for (char c = '!'; c <= '~'; ++c) set += c;
  return set + label;
}

// The declared entry type of this exact name (the last one), or 0.
int DeclaredType(const std::string& name) {
  int found = 0;
  for (int t = 1; t <= EntryTypes.count; ++t)
    if (EntryTypes.type[t].name == name) found = t;
  return found;
}

class Editor {
 public:
  Editor(const Entry& entry, int& scroll, const EntryEditorSetup& setup)
      : copy_(entry), scroll_(scroll), setup_(setup) {}

  bool Run(Entry& entry, bool isNew, bool pendingClick);

 private:
  void Start(bool isNew);
  int MapPress();
  void Execute(int command, int lines, Entry& entry, bool& leave);
  int ChooseType();
  void TypeCommand();
  void NameCommand();
  void Which();
  void FieldsCommand();
  void Default();
  void EditFields(const std::vector<int>& fields, const std::vector<std::string>& own);
  void EditField(int field);
  void EditSlot(int slot, const std::string& name, bool cap, bool isNew);
  void Compact();
  void RemoveSlot(int slot);

  Entry copy_;
  int& scroll_;
  const EntryEditorSetup& setup_;
  FieldSpotTable spots_;  // where the last drawing put each field
  bool changed_ = false;
  bool isNew_ = false;  // an entry being added
};

void Editor::Start(bool isNew) {
  const uint8_t frame = Colour(kEntry3);
  OpenWindow(kBelowMenuBar, PlainBox(Colour(kEntry1)).WithFrameAttr(frame));
  if (MouseInUse) PutScrollArrows(kBelowMenuBar, frame);
  isNew_ = isNew;
  if (isNew || copy_.entryNumber == 0) {
    copy_.type = "article";
    ClearEntry(copy_);
    scroll_ = 0;
  }
}

bool Editor::Run(Entry& entry, bool isNew, bool pendingClick) {
  Start(isNew);
  int current = kType, remembered = kType;
  bool fromMouse = false;
  int previous = 0;
  bool leave = false;
  while (!leave) {
    const int lines = Draw(copy_, setup_.macros, scroll_, true, setup_.patternOn, {}, spots_);
    if (MouseInUse && (previous == kBarFirst || previous == kBarLast))
      WaitMouseRelease(kClickRelease);
    if (fromMouse || previous > kQuit) current = remembered;
    else remembered = current;
    bool pending = pendingClick;
    pendingClick = false;
    MenuBar(setup_.bar, current, pending);
    fromMouse = pending;
    int command = current;
    if (pending) {
      command = MapPress();
      current = command == kName || command == kType ? command : kWhich;
    }
    Execute(command, lines, entry, leave);
    previous = command;
  }
  CloseWindow();
  return changed_;
}

// A press below the bar: the label or the type on the frame lines, or the
// first field drawn under it, which is then edited alone. 0 for nothing.
int Editor::MapPress() {
  const int row = MouseRow(), col = MouseCol();
  if (row == 2 || row == kScreenRows) {
    const std::string word = GrabWord(row, col, FrameWordChars(copy_.label)).word;
    if (row == 2 && word == copy_.label) return kName;
    if (row == kScreenRows && LowerAscii(word) == LowerAscii(copy_.type)) return kType;
    return 0;
  }
  if (col < 2 || col > 78) return 0;
  for (int i = 0; i < spots_.count; ++i) {
    const FieldSpot& s = spots_.spot[i];
    if (row < s.startRow || row > s.endRow) continue;
    if ((row == s.startRow && col < s.startCol) || (row == s.endRow && col > s.endCol)) continue;
    EditFields({s.field}, {});
    Compact();
    break;
  }
  return 0;
}

void Editor::Execute(int command, int lines, Entry& entry, bool& leave) {
  switch (command) {
    case kBarPrevPage:
      if (MouseInUse && AnyButtonDown()) WaitMouseRelease(5);
      if (scroll_ > 0) --scroll_;
      break;
    case kBarNextPage:
      if (lines - scroll_ > kVisibleLines) ++scroll_;
      break;
    case kBarFirst: scroll_ = 0; break;
    case kBarLast:
      if (lines - scroll_ > kVisibleLines) scroll_ = lines - kVisibleLines;
      break;
    case kType: TypeCommand(); break;
    case kName: NameCommand(); break;
    case kWhich:
      Which();
      Compact();
      break;
    case kFields:
      FieldsCommand();
      Compact();
      break;
    case kDefault:
      Default();
      Compact();
      break;
    case kClear:
      if (AskYesNo(" Clear " + copy_.label + "? ")) {
        // The copy keeps its place in the file and its own bytes: only its
        // fields go.
        Entry place = copy_;
        ClearEntry(copy_);
        copy_.matchNumber = place.matchNumber;
        copy_.entryNumber = place.entryNumber;
        copy_.source.swap(place.source);
        copy_.sourceWhole = place.sourceWhole;
        copy_.spans.swap(place.spans);
        changed_ = false;
      }
      break;
    case kCopy: setup_.clipboard = copy_; break;
    case kPaste:
      if (HoldsNothing(setup_.clipboard)) {
        ShowError(" Clipboard is empty! ");
      } else {
        const EntryPosition place = copy_.Position();
        copy_ = setup_.clipboard;
        copy_.Position() = place;
        changed_ = true;
      }
      break;
    case kSave:
      // A new entry saved is added even without fields (its header alone).
      if (isNew_) changed_ = true;
      entry = copy_;
      leave = true;
      break;
    case kQuit:
      if (changed_) {
        if (AskYesNo(" Save " + copy_.label + "? ")) entry = copy_;
        else changed_ = false;
      }
      leave = true;
      break;
    default: break;
  }
}

// The declared types in a list; the chosen type's number, or 0.
int Editor::ChooseType() {
  std::vector<std::string> names;
  // The names go in by table order from type 1, because the list's selection is used directly as
  // the type number below.
  for (int t = 1; t <= EntryTypes.count; ++t) names.push_back(EntryTypes.type[t].name);
  PickSelection selection{};
  int count = 0;
  PickList(names, kTypeColumns, kTypeWidth, selection, count, true, false, 1, 0);
  return count > 0 ? selection[0] : 0;
}

void Editor::TypeCommand() {
  const int t = ChooseType();
  if (t == 0) return;
  std::string type = EntryTypes.type[t].name;
  if (type.empty()) type = "misc";
  if (type != copy_.type) changed_ = true;
  copy_.type = type;
}

void Editor::NameCommand() {
  OpenWindow({3, 6, 3, 48}, ShadowedBox(Colour(kDialog1)).Growing());
  std::string label = copy_.label;
  // An entry always has a name: an empty one is refused and asked again.
  while (LineEditor(" Entry Name is: ", label, 4, 7, kLabelLength, kLabelWidth, LabelForbidden()) &&
         label.empty())
    ShowError(" Entry must have a name! ");
  CloseWindow();
  if (label.empty()) label = copy_.label;
  if (label != copy_.label) changed_ = true;
  copy_.label = label;
}

void Editor::Which() {
  int t = 0;
  std::vector<int> chosen;
  std::vector<std::string> own;
  while (chosen.empty() && own.empty()) {
    t = ChooseType();
    if (t == 0) return;
    std::vector<int> list = EntryTypes.type[t].editFields;
    if (FieldChooser(t, copy_, list, own)) {
      EntryTypes.type[t].editFields = list;
      chosen = list;
    }
  }
  if (copy_.type != EntryTypes.type[t].name) {
    copy_.type = EntryTypes.type[t].name;
    changed_ = true;
  }
  EditFields(chosen, own);
}

// The declared fields an entry of an undeclared type holds (it has no
// field lists).
std::vector<int> HeldFields(const Entry& entry) {
  std::vector<int> held;
  for (int f = 1; f <= Fields.count; ++f)
    if (entry.Has(f)) held.push_back(f);
  return held;
}

// The entry's fields of undeclared names, which only alltypes offers.
std::vector<std::string> OwnFields(const Entry& entry) {
  return Params.allTypes ? UndeclaredFieldNames(entry) : std::vector<std::string>();
}

void Editor::FieldsCommand() {
  const int t = DeclaredType(copy_.type);
  std::vector<int> list = t != 0 ? EntryTypes.type[t].editFields : HeldFields(copy_);
  std::vector<std::string> own = t != 0 ? std::vector<std::string>() : OwnFields(copy_);
  if (!FieldChooser(t, copy_, list, own)) return;
  if (t != 0) EntryTypes.type[t].editFields = list;
  EditFields(list, own);
}

void Editor::Default() {
  const int t = DeclaredType(copy_.type);
  if (t == 0 && (!HeldFields(copy_).empty() || !OwnFields(copy_).empty())) {
    EditFields(HeldFields(copy_), OwnFields(copy_));
    return;
  }
  if (t == 0 || EntryTypes.type[t].editFields.empty()) {
    ShowError(" No default fields defined! ");
    return;
  }
  EditFields(EntryTypes.type[t].editFields, {});
}

// The declared fields by number, then the entry's own fields by name.
void Editor::EditFields(const std::vector<int>& fields, const std::vector<std::string>& own) {
  OpenWindow({3, 2, 22, 78}, PlainBox(Colour(kEdit1)));
  for (int f : fields)
    if (f >= 1 && f <= Fields.count) EditField(f);
  for (const std::string& name : own) {
    const int slot = SlotNamed(copy_, name);
    if (slot != 0) EditSlot(slot, name, false, false);
  }
  CloseWindow();
}

void Editor::EditField(int f) {
  const bool isNew = !copy_.Has(f);
  if (isNew) {
    const int slot = copy_.NewSlot();
    copy_.slotName[slot] = Fields.decl[f].name;
    copy_.slotOf[f] = slot;
  }
  EditSlot(copy_.slotOf[f], Fields.decl[f].name, Fields.decl[f].cap, isNew);
}

// Short values (255 characters at most) lose their blanks at both ends; a
// longer value is kept whole, blanks included. A field emptied goes; one
// that was empty and is left so stays as it was.
void Editor::EditSlot(int slot, const std::string& name, bool cap, bool isNew) {
  const std::string remembered = copy_.slotValue[slot];
  std::string text = remembered;
  FieldTextEditor(name + ": ", text, 3, 2, ForbidControl(), setup_.registers);
  const int n = TextWidth(text);
  if (n == 0) {
    changed_ = true;
    if (!isNew && remembered.empty()) return;
    RemoveSlot(slot);
    return;
  }
  if (Params.autoCapitalize && cap) {
    CapitalizeWords(text);
    changed_ = true;
  }
  if (n <= static_cast<int>(kShortValueLength)) text = TrimTrailingBlanks(TrimLeadingBlanks(text));
  if (text == remembered) return;
  changed_ = true;
  copy_.slotValue[slot] = text;
  copy_.slotEdited[slot] = 1;
  // A delimited value stays delimited whatever it begins with; a raw or a
  // new value is raw while it begins with the raw mark "@".
  if (copy_.slotKind[slot] != ValueKind::kDelimited) copy_.slotKind[slot] = ValueKind::kByMark;
}

// The slot goes; the slots behind it move up one.
void Editor::RemoveSlot(int slot) {
  Entry& e = copy_;
  for (int s = slot; s < e.slotCount; ++s) {
    e.slotName[s].swap(e.slotName[s + 1]);
    e.slotValue[s].swap(e.slotValue[s + 1]);
    e.slotKind[s] = e.slotKind[s + 1];
    e.slotSpan[s] = e.slotSpan[s + 1];
    e.slotEdited[s] = e.slotEdited[s + 1];
  }
  --e.slotCount;
  for (int& s : e.slotOf) {
    if (s == slot) s = 0;
    else if (s > slot) --s;
  }
}

// Slots follow the field table's order. Slots without a field number
// (undeclared names, a field given twice) follow, kept.
void Editor::Compact() {
  const Entry old = copy_;
  std::vector<bool> numbered(old.slotCount + 1, false);
  copy_.slotCount = 0;
  const auto take = [&](int s) {
    const int slot = copy_.NewSlot();
    copy_.slotName[slot] = old.slotName[s];
    copy_.slotValue[slot] = old.slotValue[s];
    copy_.slotKind[slot] = old.slotKind[s];
    copy_.slotSpan[slot] = old.slotSpan[s];
    copy_.slotEdited[slot] = old.slotEdited[s];
    return slot;
  };
  for (int f = 1; f <= kMaxFields; ++f) {
    const int s = old.slotOf[f];
    copy_.slotOf[f] = 0;
    if (s < 1 || s > old.slotCount) continue;
    numbered[s] = true;
    copy_.slotOf[f] = take(s);
  }
  for (int s = 1; s <= old.slotCount; ++s)
    if (!numbered[s]) take(s);
}

}  // namespace

bool EntryEditor(Entry& entry, bool isNew, int& scroll, bool pendingClick,
                 const EntryEditorSetup& setup) {
  return Editor(entry, scroll, setup).Run(entry, isNew, pendingClick);
}

}  // namespace kiplex
