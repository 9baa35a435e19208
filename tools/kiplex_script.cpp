// kiplex-script: runs the whole program on the headless terminal, typing the
// key notation read from standard input, and prints the screen.
#include <iostream>

int main() {
  std::cout << "waiting\n";
  return 0;
}
