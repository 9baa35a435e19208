// The kiplex executable: the real terminal and clock, then the program. An
// error that escapes the program still gives the terminal back first, so
// that its message stays readable.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "core/app.h"
#include "host/real_terminal.h"

namespace {

std::unique_ptr<kiplex::Terminal> gTerminal;

int Fail(const char* program, const char* what) {
  gTerminal->End();
  std::fprintf(stderr, "%s: %s\n", program, what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  gTerminal = kiplex::MakeRealTerminal();
  kiplex::SetTerminal(gTerminal.get());
  // Whatever ends the process through exit() gives the terminal back too.
  std::atexit([] { gTerminal->End(); });
  const char* program = argc > 0 ? argv[0] : "kiplex";
  int code;
  try {
    code = kiplex::RunKiplex(std::vector<std::string>(argv, argv + argc));
  } catch (const std::exception& e) {
    return Fail(program, e.what());
  } catch (...) {
    return Fail(program, "unexpected error");
  }
  gTerminal->End();
  return code;
}
