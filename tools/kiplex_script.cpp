// kiplex-script: runs the whole program on the headless terminal, typing the
// key notation read from standard input (one keystroke each time the program
// waits for input), and prints the screen at each <screen>, when the input
// is used up and the program waits, and when the program ends.
//
//   kiplex-script [--attrs] [--] [kiplex arguments]
//   kiplex-script --help       the usage and the key notation
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "core/app.h"
#include "host/clock.h"
#include "host/headless_terminal.h"
#include "key_notation.h"
#include "text/text.h"

namespace {

using namespace kiplex;

// Thrown from the idle handler when the input is used up.
struct InputUsedUp {};

void PrintScreen(const HeadlessTerminal& terminal, bool attrs) {
  static const char kHex[] = "0123456789ABCDEF";
  const CellGrid cells = terminal.Cells();
  std::string out = "--- screen\n";
  for (int r = 0; r < kScreenRows; ++r) {
    for (int c = 0; c < kScreenCols; ++c) {
      const char32_t ch = cells[r * kScreenCols + c].ch;
      out += ch < 0x20 || ch == 0x7F ? std::string(" ") : EncodeUtf8(ch);
    }
    out += '\n';
  }
  if (attrs)
    for (int r = 0; r < kScreenRows; ++r) {
      for (int c = 0; c < kScreenCols; ++c) {
        const uint8_t a = cells[r * kScreenCols + c].attr;
        out += kHex[a >> 4];
        out += kHex[a & 15];
      }
      out += '\n';
    }
  std::fflush(stdout);  // what the program printed comes first
  std::cout << out << std::flush;
}

// The program's path: build/kiplex beside this tool, so that the
// configuration file beside it is found.
std::string ProgramPath(const char* argv0) {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) self = std::filesystem::absolute(argv0, error);
  return (self.parent_path() / "kiplex").string();
}

}  // namespace

int main(int argc, char** argv) {
  bool attrs = false;
  int first = 1;
  for (; first < argc; ++first) {
    const std::string arg = argv[first];
    if (arg == "--help") {
      std::cout << "Usage: kiplex-script [--attrs] [--] [kiplex arguments] < keys\n"
                   "Runs kiplex on a headless 25 x 80 screen, typing the keys read from\n"
                   "standard input, and prints the screen at each <screen>, when the keys\n"
                   "are used up, and when the program ends (then \"exit N\").\n"
                   "--attrs also prints each cell's colour attribute in hex.\n\n"
                << KeyNotationHelp();
      return 0;
    }
    if (arg == "--attrs") {
      attrs = true;
    } else if (arg == "--") {
      ++first;
      break;
    } else {
      break;
    }
  }
  std::vector<std::string> args = {ProgramPath(argv[0])};
  args.insert(args.end(), argv + first, argv + argc);

  std::vector<std::vector<ScriptStep>> parts(1);  // the input cut at each <screen>
  try {
    const std::string input{std::istreambuf_iterator<char>(std::cin),
                            std::istreambuf_iterator<char>()};
    for (const ScriptStep& step : ParseKeyNotation(input)) {
      if (step.kind == ScriptStep::kScreen) parts.emplace_back();
      else parts.back().push_back(step);
    }
  } catch (const NotationError& e) {
    std::cerr << "kiplex-script: " << e.what() << "\n";
    return 2;
  }

  FakeClock clock;
  HeadlessTerminal terminal(clock);
  SetClock(&clock);
  SetTerminal(&terminal);
  // Each time the program waits, it gets the next step; when a part is used
  // up the screen is printed, and after the last part the run ends.
  HeldMouse mouse;
  size_t part = 0, step = 0;
  terminal.SetIdleHandler([&](int) {
    for (;;) {
      if (step < parts[part].size()) {
        QueueStep(terminal, parts[part][step++], mouse);
        return;
      }
      PrintScreen(terminal, attrs);
      if (++part == parts.size()) throw InputUsedUp{};
      step = 0;
    }
  });
  try {
    const int code = RunKiplex(args);
    PrintScreen(terminal, attrs);
    std::cout << "exit " << code << "\n";
  } catch (const InputUsedUp&) {
    std::cout << "waiting\n";
  }
  return 0;
}
