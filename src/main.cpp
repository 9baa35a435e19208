// The kiplex executable: the real terminal and clock, then the program.
#include <string>
#include <vector>

#include "core/app.h"
#include "host/real_terminal.h"

int main(int argc, char** argv) {
  auto terminal = kiplex::MakeRealTerminal();
  kiplex::SetTerminal(terminal.get());
  return kiplex::RunKiplex(std::vector<std::string>(argv, argv + argc));
}
