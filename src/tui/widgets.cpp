#include "tui/widgets.h"

#include <algorithm>
#include <vector>

#include "text/text.h"
#include "tui/colours.h"
#include "tui/input.h"
#include "tui/screen.h"

namespace kiplex {

namespace {

uint8_t Fold(uint8_t key) { return (key >= 'a' && key <= 'z') ? key - 'a' + 'A' : key; }

int Len(const std::string& text) { return TextWidth(text); }

// The widest text a box gives room to: the screen less the frame, the
// shadow and a column on the left.
constexpr int kWidestText = 74;

// Swallows the rest of a click: the press that opened or closed a box must not
// act again in what lies under it.
void SwallowClick() {
  if (MouseInUse) WaitMouseRelease(kClickRelease);
}

// A press that asked for nothing: while the button stays down, wait for the
// next report of the terminal instead of reading the same press again.
void AwaitMouseChange() {
  if (MouseInUse && AnyButtonDown()) WaitForEvent(-1);
}

// Boxes of the widgets: double frame, opening animation, the table's shadow.
void OpenWidgetBox(int top, int left, int height, int width, uint8_t attr) {
  OpenWindow({top, left, height, width}, ShadowedBox(attr).Growing());
}

// Index (0-based) of an item's hot letter: the first occurrence of its key,
// else of the key in the other letter case (the key is read in either
// case, so "Labels only" with the key O shows its "o"), else the first
// non-blank character, else the first character.
int HotLetter(const std::u32string& item, char key) {
  const size_t at = item.find(static_cast<char32_t>(static_cast<unsigned char>(key)));
  if (key != 0 && at != std::u32string::npos) return static_cast<int>(at);
  for (size_t i = 0; key != 0 && i < item.size(); ++i)
    if (item[i] < 0x80 && Fold(static_cast<uint8_t>(item[i])) == Fold(static_cast<uint8_t>(key)))
      return static_cast<int>(i);
  for (size_t i = 0; i < item.size(); ++i)
    if (item[i] != U' ') return static_cast<int>(i);
  return 0;
}

char KeyOf(const std::string& hotKeys, int item) {
  return item >= 1 && item <= static_cast<int>(hotKeys.size()) ? hotKeys[item - 1] : 0;
}

// Writes an item in its colour with its hot letter in the hot-letter colour.
void WriteItem(int row, int col, const std::string& item, char key, uint8_t attr, uint8_t hotAttr) {
  WriteStr(row, col, item, attr);
  const std::u32string chars = DecodeText(item);
  if (!chars.empty()) PaintAttr(row, col + HotLetter(chars, key), 1, 1, hotAttr);
}

// ---- Boxes with buttons ----------------------------------------------------

// One button of a question box, in absolute screen columns.
struct Button {
  std::string text;
  int frameLeft = 0;   // left corner
  int frameRight = 0;  // right corner
};

// The three lines of a row of framed buttons, three blanks apart.
void ButtonLines(const std::vector<std::string>& texts, std::string lines[3]) {
  for (size_t k = 0; k < texts.size(); ++k) {
    if (k > 0)
      for (int i = 0; i < 3; ++i) lines[i] += "   ";
    std::string bar;
    for (int i = 0; i < Len(texts[k]) + 2; ++i) bar += "─";
    lines[0] += "┌" + bar + "┐";
    lines[1] += "│ " + texts[k] + " │";
    lines[2] += "└" + bar + "┘";
  }
}

// Number of the text's lines a box shows: what fits between `top` and the
// screen's last row with `extra` more rows for frame and buttons.
int TextLines(const std::vector<std::string>& lines, int top, int extra) {
  return std::max(1, std::min(static_cast<int>(lines.size()), kScreenRows + 1 - top - extra));
}

// The question box shared by AskTwo and AskThree. Returns the chosen button
// (1-based). `letters`: a key equal to a button's first letter chooses it.
int ButtonBox(const std::string& text, const std::string& title,
              const std::vector<std::string>& texts, bool letters) {
  const int n = static_cast<int>(texts.size());
  std::string lines[3];
  ButtonLines(texts, lines);
  const int lineLen = Len(lines[1]);
  const int length = Len(text);
  int e = std::min(length, kWidestText);
  e = std::max(e, lineLen + 2);
  e = std::max(e, Len(title) + 2);
  e = std::min(e, kWidestText);
  const std::vector<std::string> wrapped = WrapAtBlanks(text, e);
  const int textLines = TextLines(wrapped, 6, 5);
  const int top = 6, left = (kScreenCols - e) / 2, width = e + 2, height = textLines + 5;
  const uint8_t boxAttr = Colour(kMessage1), litAttr = Colour(kMessage2);

  SwallowClick();
  OpenWidgetBox(top, left, height, width, boxAttr);
  if (!title.empty()) WriteOnFrame(2, boxAttr, title);
  if (length <= e) {
    WriteCentred(1, text);
  } else {
    for (int r = 0; r < textLines; ++r) WriteInWindow(r + 1, 1, wrapped[r]);
  }
  const int l = (e - lineLen) / 2 + 1;
  for (int i = 0; i < 3; ++i) WriteInWindow(height - 4 + i, l, lines[i]);

  std::vector<Button> buttons(n);
  int at = left + l;
  for (int k = 0; k < n; ++k) {
    buttons[k].text = texts[k];
    buttons[k].frameLeft = at;
    buttons[k].frameRight = at + Len(texts[k]) + 3;
    at = buttons[k].frameRight + 4;
  }
  const int middleRow = top + height - 3;
  auto paint = [&](int k, uint8_t attr) {
    PaintAttr(middleRow, buttons[k - 1].frameLeft + 1, 1, Len(buttons[k - 1].text) + 2, attr);
  };
  int current = 1;
  paint(current, litAttr);
  auto moveTo = [&](int k) {
    if (k == current) return;
    paint(current, boxAttr);
    current = k;
    paint(current, litAttr);
  };

  FlushKeyboard();
  int chosen = 0;
  bool byMouse = false;
  while (chosen == 0) {
    const uint8_t key = ReadKeyOrMouse();
    if (key == kKeyExtended) {
      const uint8_t scan = ReadKey();
      if (n >= 2 && scan == kScanLeft) moveTo(std::max(1, current - 1));
      if (n >= 2 && scan == kScanRight) moveTo(std::min(n, current + 1));
    } else if (key == kKeyEnter) {
      chosen = current;
    } else if (key == kKeyMouse) {
      const int row = MouseRow(), col = MouseCol();
      if (row >= top + height - 4 && row <= top + height - 2)
        for (int k = 1; k <= n && chosen == 0; ++k)
          if (col >= buttons[k - 1].frameLeft && col <= buttons[k - 1].frameRight) chosen = k;
      if (chosen == 0) AwaitMouseChange();
      byMouse = chosen != 0;
    } else if (letters) {
      for (int k = 1; k <= n && chosen == 0; ++k)
        if (!texts[k - 1].empty() && Fold(key) == Fold(texts[k - 1][0])) chosen = k;
    }
  }
  CloseWindow();
  SwallowClick();
  if (byMouse) ConsumeDoubleClick();
  return chosen;
}

// ---- Vertical menu ---------------------------------------------------------

struct MenuView {
  MenuRecord& menu;
  int top, left, width;

  int TextCol() const { return menu.style == 3 ? left + 4 : left + 2; }
  char Key(int i) const { return KeyOf(menu.hotKeys, i); }

  // The item under the pointer, 0 when the pointer is not on an item row.
  int ItemAtMouse() const {
    const int row = MouseRow(), col = MouseCol();
    if (col >= left && col < left + width && row > top && row < top + menu.count + 1)
      return row - top;
    return 0;
  }

  void Leave(int o) const {
    if (o < 1 || o > menu.count) return;
    const int row = top + o;
    switch (menu.style) {
      case 1:
        PaintAttr(row, left + 1, 1, width - 2, Colour(kMenu1));
        PaintHot(o);
        break;
      case 2:
        PaintAttr(row, left + 2, 1, Len(menu.items[o]), Colour(kMenu1));
        PaintHot(o);
        break;
      case 3: WriteStr(row, left + 1, "  ", Colour(kMenu1)); break;
      default: break;
    }
  }

  void Enter(int n) const {
    if (n < 1 || n > menu.count) return;
    const int row = top + n;
    switch (menu.style) {
      case 1: PaintAttr(row, left + 1, 1, width - 2, Colour(kMenu2)); break;
      case 2: PaintAttr(row, left + 2, 1, Len(menu.items[n]), Colour(kMenu2)); break;
      case 3: WriteStr(row, left + 1, "=>", Colour(kMenu2)); break;
      default: break;
    }
  }

  void PaintHot(int i) const {
    const std::u32string chars = DecodeText(menu.items[i]);
    if (!chars.empty())
      PaintAttr(top + i, TextCol() + HotLetter(chars, Key(i)), 1, 1, Colour(kMenu3));
  }
};

// Follows a held button over the items. Returns true when it was released
// over an item, which is then the selection.
bool DragMenu(const MenuView& view) {
  MenuRecord& menu = view.menu;
  const int before = menu.selected;
  int lit = 0;
  for (;;) {
    const int under = view.ItemAtMouse();
    if (under != lit) {
      view.Leave(lit);
      view.Enter(under);
      lit = under;
    }
    menu.selected = under != 0 ? under : menu.count;
    if (!AnyButtonDown()) break;
    WaitForEvent(-1);
  }
  if (lit != 0) return true;
  menu.selected = before;
  return false;
}

// ---- Menu bar --------------------------------------------------------------

void WriteBarItem(const MenuBarRecord& bar, int i, bool selected) {
  if (i < 1 || i > bar.count) return;
  if (selected) WriteStr(1, bar.columns[i], bar.items[i], Colour(kTopMenu2));
  else
    WriteItem(1, bar.columns[i], bar.items[i], KeyOf(bar.hotKeys, i), Colour(kTopMenu1),
              Colour(kTopMenu3));
}

// The item of the bar at a column of row 1, 0 between items.
int BarItemAt(const MenuBarRecord& bar, int col) {
  for (int i = 1; i <= bar.count; ++i)
    if (bar.columns[i] <= col && col < bar.columns[i] + Len(bar.items[i])) return i;
  return 0;
}

bool IsFrameChar(int row, int col) {
  const int code = Cp437Code(GetCharAt(row, col));
  return code >= 0xBA && code <= 0xCD;
}

// The navigation code of a press below row 1.
int WorkAreaCode(int row, int col) {
  if (row == 2 && (col == 1 || col == kScreenCols)) return kBarPrevPage;
  if (row == kScreenRows && (col == 1 || col == kScreenCols)) return kBarNextPage;
  if (row == 2 && IsFrameChar(row, col)) return kBarFirst;
  if (row == kScreenRows && IsFrameChar(row, col)) return kBarLast;
  return kBarWorkArea;
}

// Moves the bar's highlight to `item` (an item, or a code that lights none).
void SelectOnBar(const MenuBarRecord& bar, int& selected, int item) {
  if (item == selected) return;
  WriteBarItem(bar, selected, false);
  selected = item;
  WriteBarItem(bar, selected, true);
}

// The item chosen by a hot key (the first with that key), 0 for none.
int BarItemOfKey(const MenuBarRecord& bar, uint8_t key) {
  const size_t at = bar.hotKeys.find(static_cast<char>(Fold(key)));
  return key != 0 && at != std::string::npos && static_cast<int>(at) < bar.count
             ? static_cast<int>(at) + 1
             : 0;
}

// A key on the bar. Returns true when it ends the bar.
bool BarKey(const MenuBarRecord& bar, uint8_t key, int& selected) {
  const bool onItem = selected >= 1 && selected <= bar.count;
  switch (key) {
    case kKeyEsc: SelectOnBar(bar, selected, bar.count); return true;
    case kKeyEnter: return true;
    case kKeyExtended:
      switch (ReadKey()) {
        case kScanLeft:
          SelectOnBar(bar, selected, (!onItem || selected == 1) ? bar.count : selected - 1);
          return false;
        case kScanRight:
          SelectOnBar(bar, selected, (!onItem || selected == bar.count) ? 1 : selected + 1);
          return false;
        case kScanDown: return onItem && bar.pullDown[selected];
        case kScanPgDn: SelectOnBar(bar, selected, kBarNextPage); return true;
        case kScanPgUp: SelectOnBar(bar, selected, kBarPrevPage); return true;
        case kScanHome: SelectOnBar(bar, selected, kBarFirst); return true;
        case kScanEnd: SelectOnBar(bar, selected, kBarLast); return true;
        case kPasteScanCode: SelectOnBar(bar, selected, kBarPaste); return true;
        default: return false;
      }
    default:
      if (bar.findKeys && (key == '/' || key == '?')) {
        SelectOnBar(bar, selected, key == '/' ? kBarFind : kBarFindBack);
        return true;
      }
      if (const int item = BarItemOfKey(bar, key)) {
        SelectOnBar(bar, selected, item);
        return true;
      }
      return false;
  }
}

// A press: on row 1 an item stands for its hot key (an item without one is
// chosen itself) and a press between items asks for nothing; below row 1 it
// ends the bar with a navigation code. Returns true when it ends the bar.
bool BarClick(const MenuBarRecord& bar, int& selected, bool& pending, bool handOver,
              bool takePosition) {
  bool done = false;
  if (MouseRow() == 1) {
    const int item = BarItemAt(bar, MouseCol());
    if (item != 0) {
      const int byKey = BarItemOfKey(bar, static_cast<uint8_t>(KeyOf(bar.hotKeys, item)));
      SelectOnBar(bar, selected, byKey != 0 ? byKey : item);
      done = true;
    }
  } else {
    SelectOnBar(bar, selected, WorkAreaCode(MouseRow(), MouseCol()));
    pending = selected == kBarWorkArea;
    done = true;
  }
  // The rest of the click is swallowed, except where a pull-down is to take
  // the held button over (it opens in drag mode) or the click was handed over.
  const bool opensPullDown = selected >= 1 && selected <= bar.count && bar.pullDown[selected];
  if (selected == kBarWorkArea || (!opensPullDown && !handOver)) WaitMouseRelease(kClickRelease);
  else if (!done && !takePosition) AwaitMouseChange();
  return done;
}

}  // namespace

uint8_t ReadKeyOrMouse() {
  if (!MouseInUse) return ReadKey();
  ShowMouse();
  while (!KeyPressed() && !AnyButtonDown()) WaitForInput(-1);
  HideMouse();
  return KeyPressed() ? ReadKey() : static_cast<uint8_t>(kKeyMouse);
}

GrabbedWord GrabWord(int row, int col, const std::string& set) {
  const std::u32string chars = DecodeText(set);
  auto inSet = [&](int c) { return chars.find(GetCharAt(row, c)) != std::u32string::npos; };
  GrabbedWord result;
  if (MouseInUse) HideMouse();
  result.attr = GetAttrAt(row, col);
  if (result.attr == 0xF0) result.attr = GetAttrAt(row, col + 1);
  if (col >= 1 && col <= kScreenCols && inSet(col)) {
    int first = col;
    while (first > 1 && inSet(first - 1)) --first;
    result.firstCol = first;
    std::u32string word;
    for (int c = first; c <= kScreenCols && inSet(c); ++c) word += GetCharAt(row, c);
    result.word = EncodeUtf8(word);
  }
  if (MouseInUse) ShowMouse();
  return result;
}

std::vector<std::string> WrapAtBlanks(const std::string& text, int width) {
  const std::u32string chars = DecodeText(text);
  const size_t w = static_cast<size_t>(std::max(width, 1));
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < chars.size()) {
    if (chars.size() - pos <= w) {
      lines.push_back(EncodeUtf8(chars.substr(pos)));
      break;
    }
    size_t blank = chars.rfind(U' ', pos + w);
    if (blank == std::u32string::npos || blank <= pos) {
      lines.push_back(EncodeUtf8(chars.substr(pos, w)));
      pos += w;
    } else {
      lines.push_back(EncodeUtf8(chars.substr(pos, blank - pos)));
      pos = blank + 1;
    }
  }
  if (lines.empty()) lines.push_back("");
  return lines;
}

void MessageBox(const std::string& text, uint8_t boxAttr, uint8_t buttonAttr) {
  const int length = Len(text);
  const int w = std::min(std::max(8, length), kWidestText);
  const std::vector<std::string> wrapped = WrapAtBlanks(text, w);
  const int n = TextLines(wrapped, 8, 5);
  const int top = 8, left = (kScreenCols - w) / 2;
  SwallowClick();
  OpenWidgetBox(top, left, n + 5, w + 2, boxAttr);
  for (int r = 0; r < n; ++r) WriteInWindow(r + 1, 1, wrapped[r]);
  const int b = (w - 6) / 2 + 1;
  WriteInWindow(n + 1, b, "┌────┐");
  WriteInWindow(n + 2, b, "│ Ok │");
  WriteInWindow(n + 3, b, "└────┘");
  PaintAttr(top + n + 2, left + b + 1, 1, 4, buttonAttr);

  FlushKeyboard();
  bool byMouse = false;
  for (;;) {
    const uint8_t key = ReadKeyOrMouse();
    if (key == kKeyEnter || key == kKeyEsc || key == 'O') break;
    if (key == kKeyExtended) {
      ReadKey();
    } else if (key == kKeyMouse) {
      const int relCol = MouseCol() - left, relRow = MouseRow() - top;
      byMouse = relCol >= b && relCol <= b + 5 && relRow >= n + 1 && relRow <= n + 3;
      if (byMouse) break;
      AwaitMouseChange();
    }
  }
  CloseWindow();
  SwallowClick();
  if (byMouse) ConsumeDoubleClick();
}

void ShowMessage(const std::string& text) {
  MessageBox(text, Colour(kMessage1), Colour(kMessage2));
}

void ShowError(const std::string& text) { MessageBox(text, Colour(kError1), Colour(kError2)); }

bool AskTwo(const std::string& text, const std::string& title, const std::string& first,
            const std::string& second) {
  std::vector<std::string> texts{first};
  if (!second.empty()) texts.push_back(second);
  return ButtonBox(text, title, texts, true) == 1;
}

int AskThree(const std::string& text, const std::string& first, const std::string& second,
             const std::string& third) {
  return ButtonBox(text, "", {first, second, third}, false);
}

bool AskYesNo(const std::string& text) { return AskTwo(text, "", "Yes", "No"); }

void VerticalMenu(MenuRecord& menu, const Rect& box) {
  const MenuView view{menu, box.top, box.left, box.width};
  FillRect(box.top + 1, box.left + 1, box.height - 2, box.width - 2, U' ', Colour(kMenu1));
  for (int i = 1; i <= menu.count; ++i)
    WriteItem(box.top + i, view.TextCol(), menu.items[i], view.Key(i), Colour(kMenu1),
              Colour(kMenu3));

  if (MouseInUse && AnyButtonDown() && DragMenu(view)) return;

  view.Enter(menu.selected);
  for (;;) {
    const uint8_t key = ReadKeyOrMouse();
    int next = menu.selected;
    if (key == kKeyExtended) {
      const uint8_t scan = ReadKey();
      if (scan == kScanUp) next = menu.selected <= 1 ? menu.count : menu.selected - 1;
      if (scan == kScanDown) next = menu.selected >= menu.count ? 1 : menu.selected + 1;
    } else if (key == kKeyEsc) {
      menu.selected = menu.count;
      return;
    } else if (key == kKeyEnter) {
      return;
    } else if (key == kKeyMouse) {
      const int under = view.ItemAtMouse();
      menu.selected = under != 0 ? under : menu.count;
      if (MouseRow() != 1) {
        WaitMouseRelease(kClickRelease);
        ConsumeDoubleClick();
      }
      return;
    } else if (menu.hotKeysOn) {
      for (int i = 1; i <= menu.count; ++i)
        if (Fold(key) == Fold(static_cast<uint8_t>(view.Key(i))) && view.Key(i) != 0) {
          menu.selected = i;
          return;
        }
    }
    if (next != menu.selected) {
      view.Leave(menu.selected);
      menu.selected = next;
      view.Enter(next);
    }
  }
}

void RunMenuBox(MenuRecord& menu, int row, int col, int width) {
  const Rect box{row, col, menu.count + 2, width};
  OpenWindow(box, ShadowedBox(Colour(kMenu1)).WithFrame(FrameStyle::kSingle));
  VerticalMenu(menu, box);
  CloseWindow();
}

void PutScrollArrows(const Rect& box, uint8_t attr) {
  const int bottom = box.top + box.height - 1, right = box.left + box.width - 1;
  PutChar(box.top, box.left, Cp437(0x1E), attr);
  PutChar(box.top, right, Cp437(0x1E), attr);
  PutChar(bottom, box.left, Cp437(0x1F), attr);
  PutChar(bottom, right, Cp437(0x1F), attr);
}

void MenuBar(const MenuBarRecord& bar, int& selected, bool& pending) {
  const bool handOver = pending;
  pending = false;
  FlushKeyboard();
  FillRect(1, 1, 1, kScreenCols, U' ', Colour(kTopMenu1));
  for (int i = 1; i <= bar.count; ++i) WriteBarItem(bar, i, false);

  // A handed-over click is taken from the mouse's position; it keeps being
  // taken while the button stays down, and ordinary input follows its release.
  bool takePosition = handOver && MouseInUse;
  bool firstTurn = true;
  for (;;) {
    WriteBarItem(bar, selected, true);
    bool click;
    if (takePosition && (firstTurn || AnyButtonDown())) {
      if (!firstTurn) WaitForEvent(-1);
      click = true;
    } else {
      takePosition = false;
      const uint8_t key = ReadKeyOrMouse();
      click = key == kKeyMouse;
      if (!click && BarKey(bar, key, selected)) return;
    }
    firstTurn = false;
    if (click && BarClick(bar, selected, pending, handOver, takePosition)) return;
  }
}

}  // namespace kiplex
