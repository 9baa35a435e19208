/*
 * Turns text into a list of input steps and feeds those steps, one at a time, to the headless
 * terminal. ParseKeyNotation walks the text and hands each bracketed name to AddNamed, which tries
 * the key table, then Ctrl and Alt letters, then the mouse, wait, paste and screen words. Parsing
 * finishes before a step is queued, so a NotationError leaves the terminal untouched. KeystrokesOf
 * builds the same kind of list from raw key bytes. QueueStep is then called once per step, with
 * the same HeldMouse throughout, because releases and moves depend on earlier mouse steps.
 */
#include "key_notation.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <map>

#include "host/key_decoder.h"

namespace kiplex {

namespace {

// The result is two bytes long and starts with a zero byte, so it must be handled by its length;
// reading it as a C string would give an empty key.
std::string Extended(uint8_t scanCode) { return std::string{'\0', static_cast<char>(scanCode)}; }

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Entries must be in lower case, because AddNamed lowers the name before it looks here.
const std::map<std::string, std::string>& NamedKeys() {
  static const std::map<std::string, std::string> keys = {
      {"enter", "\r"},
      {"esc", "\x1b"},
      {"tab", "\t"},
      {"s-tab", Extended(scan::kShiftTab)},
      {"bs", "\b"},
      {"ins", Extended(scan::kIns)},
      {"del", Extended(scan::kDel)},
      {"up", Extended(scan::kUp)},
      {"down", Extended(scan::kDown)},
      {"left", Extended(scan::kLeft)},
      {"right", Extended(scan::kRight)},
      {"home", Extended(scan::kHome)},
      {"end", Extended(scan::kEnd)},
      {"pgup", Extended(scan::kPgUp)},
      {"pgdn", Extended(scan::kPgDn)},
      {"c-left", Extended(scan::kCtrlLeft)},
      {"c-right", Extended(scan::kCtrlRight)},
      {"c-home", Extended(scan::kCtrlHome)},
      {"c-end", Extended(scan::kCtrlEnd)},
      {"c-pgup", Extended(scan::kCtrlPgUp)},
      {"c-pgdn", Extended(scan::kCtrlPgDn)},
      {"lt", "<"},
      {"space", " "},
  };
  return keys;
}

// Takes digits only, so a sign or a space is an error. The limit of nine digits keeps the largest
// value, 999999999, within a 32-bit int.
int Number(std::string_view text, const std::string& name) {
  if (text.empty() || text.size() > 9) throw NotationError("bad number in <" + name + ">");
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') throw NotationError("bad number in <" + name + ">");
    n = n * 10 + (c - '0');
  }
  return n;
}

// Splits at the first comma: "5,12" gives row 5, column 12. A second comma lands in the column
// text, where Number rejects it.
void Cell(std::string_view arg, const std::string& name, ScriptStep& step) {
  const size_t comma = arg.find(',');
  if (comma == std::string_view::npos) throw NotationError("<" + name + "> needs ROW,COL");
  step.row = Number(arg.substr(0, comma), name);
  step.col = Number(arg.substr(comma + 1), name);
  if (step.row < 1 || step.row > kScreenRows || step.col < 1 || step.col > kScreenCols)
    throw NotationError("<" + name + "> is off the 25 x 80 screen");
}

void AddKeys(std::vector<ScriptStep>& steps, const std::string& keys) {
  ScriptStep step;
  step.keys = keys;
  steps.push_back(step);
}

void AddNamed(std::vector<ScriptStep>& steps, const std::string& name) {
  const std::string lower = Lower(name);
  const auto named = NamedKeys().find(lower);
  if (named != NamedKeys().end()) return AddKeys(steps, named->second);
  // The letter's place in the alphabet is the control code: <c-a> is 1 and <c-z> is 26. So <c-m>
  // gives 13, the same byte as <enter>, and <c-i> gives 9, the same as <tab>.
  if (lower.size() == 3 && lower[1] == '-' && lower[2] >= 'a' && lower[2] <= 'z') {
    if (lower[0] == 'c')
      return AddKeys(steps, std::string(1, static_cast<char>(lower[2] - 'a' + 1)));
    if (lower[0] == 'a') return AddKeys(steps, Extended(LetterScanCode(lower[2])));
  }
  ScriptStep step;
  const size_t colon = lower.find(':');
  const std::string word = lower.substr(0, colon);
  // A view into lower, which outlives it; lower.substr() here would leave the view on a destroyed
  // temporary. Without a colon it is empty, so a bare <click> fails in Cell for want of a comma.
  const std::string_view arg =
      colon == std::string::npos ? std::string_view() : std::string_view(lower).substr(colon + 1);
  if (word == "click" || word == "press" || word == "move") {
    Cell(arg, word, step);
    step.kind = word == "move" ? ScriptStep::kMove : ScriptStep::kPress;
    steps.push_back(step);
    // push_back copied the press, so the same object can be changed and added again as the
    // release.
    if (word == "click") {
      step.kind = ScriptStep::kRelease;
      steps.push_back(step);
    }
  } else if (word == "release" && colon == std::string::npos) {
    step.kind = ScriptStep::kRelease;
    steps.push_back(step);
  } else if (word == "wait" && colon != std::string::npos) {
    step.kind = ScriptStep::kWait;
    step.ms = Number(arg, word);
    steps.push_back(step);
  } else if (word == "paste" && colon != std::string::npos) {
    // The path comes from name, not lower, to keep its case. Only the first colon separates, so
    // later ones belong to the path.
    std::ifstream in(name.substr(colon + 1), std::ios::binary);
    if (!in) throw NotationError("cannot read the file of <" + name + ">");
    step.kind = ScriptStep::kPaste;
    step.keys.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    steps.push_back(step);
  } else if (word == "screen" && colon == std::string::npos) {
    step.kind = ScriptStep::kScreen;
    steps.push_back(step);
  } else {
    throw NotationError("unknown key name <" + name + ">");
  }
}

}  // namespace

std::string KeyNotationHelp() {
  std::string names;
  for (const auto& named : NamedKeys()) names += " <" + named.first + ">";
  return "Every character is typed as itself; newlines are ignored. In angle brackets:\n"
         " keys:" +
         names +
         "\n"
         " <c-X>   Ctrl and the letter X      <a-X>  Alt and the letter X\n"
         " <click:R,C>  press and release the button at row R, column C (from 1)\n"
         " <press:R,C> <move:R,C> <release>   the button's moves one by one\n"
         " <wait:MS>    the clock goes on MS milliseconds\n"
         " <paste:FILE> the bytes of FILE pasted (bracketed paste)\n"
         " <screen>     print the screen here\n"
         "Names are read in any case; a literal \"<\" is <lt>.\n";
}

std::vector<ScriptStep> ParseKeyNotation(std::string_view text) {
  std::vector<ScriptStep> steps;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    // Line breaks are skipped only between keystrokes; inside brackets they stay part of the name.
    // Enter has to be written <enter>.
    if (c == '\n' || c == '\r') {
      ++i;
    } else if (c == '<') {
      const size_t close = text.find('>', i + 1);
      if (close == std::string_view::npos)
        throw NotationError("\"<\" without \">\" (a literal one is <lt>)");
      AddNamed(steps, std::string(text.substr(i + 1, close - i - 1)));
      i = close + 1;
    } else {
      // A character of several UTF-8 bytes is one keystroke.
      size_t end = i + 1;
      while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
      AddKeys(steps, std::string(text.substr(i, end - i)));
      i = end;
    }
  }
  return steps;
}

std::vector<ScriptStep> KeystrokesOf(std::string_view bytes) {
  std::vector<ScriptStep> steps;
  for (size_t i = 0; i < bytes.size(); ++i) {
    // A zero byte takes the next byte with it as one extended key: 'a', 0, 'K', 'b' gives three
    // steps, the middle one two bytes long. A zero at the very end stands alone.
    const size_t n = bytes[i] == '\0' && i + 1 < bytes.size() ? 2 : 1;
    AddKeys(steps, std::string(bytes.substr(i, n)));
    i += n - 1;
  }
  return steps;
}

// A release carries no cell of its own, so it is reported where the last press or move left the
// mouse.
void QueueStep(HeadlessTerminal& terminal, const ScriptStep& step, HeldMouse& mouse) {
  switch (step.kind) {
    case ScriptStep::kKeys: terminal.PushKeys(step.keys); break;
    case ScriptStep::kPress:
      mouse.row = step.row;
      mouse.col = step.col;
      // The button bit stays set until a release, so moves in between are reported with the button
      // held, and moves without a press with 0.
      mouse.buttons |= 1;
      terminal.PushMouse(MouseReport::kPress, mouse.row, mouse.col, mouse.buttons);
      break;
    case ScriptStep::kMove:
      mouse.row = step.row;
      mouse.col = step.col;
      terminal.PushMouse(MouseReport::kMove, mouse.row, mouse.col, mouse.buttons);
      break;
    case ScriptStep::kRelease:
      mouse.buttons = 0;
      terminal.PushMouse(MouseReport::kRelease, mouse.row, mouse.col, 0);
      break;
    case ScriptStep::kWait: terminal.PushAdvance(step.ms); break;
    case ScriptStep::kPaste: terminal.PushPaste(step.keys); break;
    // Nothing to queue: kiplex-script cuts its input at these steps and prints the screen itself.
    case ScriptStep::kScreen: break;
  }
}

}  // namespace kiplex
