/*
 * Builds the help text and prints either it or the version line on standard output. Both printing
 * functions call ReleaseTerminal before their first output and flush before ExitProgram; being
 * noreturn, they never come back to their caller.
 */
#include "core/usage.h"

#include <iostream>

#include "core/app.h"
#include "core/shutdown.h"
#include "core/version.h"
#include "host/console.h"

namespace kiplex {

std::string UsageText(const std::string& bold, const std::string& plain) {
  std::string t;
  t += "Kiplex  - An interactive BibTeX database manager, version ";
  t += kVersion;
  t += "\n\n";
  t += bold + "Usage:" + plain + "  Kiplex [options] bibfile#1 bibfile#2 ... bibfile#8\n\n";
  t += bold + "Options:" + plain + "\n";
  // The adjacent literals join into one string at compile time, so each option line has to carry
  // its own "\n"; the last one adds the blank line that ends the text.
  t += "/a <dirlist>  - Specify an \"auxdir\" directory list.\n"
       "/c <filename> - Explicitly specify a configuration file.\n"
       "/d <filename> - Specify a dump file.\n"
       "/h, /?, /help - Write this help screen.\n"
       "/p <filename> - Specify a pattern file to be loaded at startup.\n"
       "/color        - Force use of colors on monochrome screens.\n"
       "/mono         - Force monochrome display on color screens.\n"
       "/link         - Create a logical link between the bibliography files.\n"
       "/noems,/noxms - Switch off use of EMS/XMS.\n"
       "/nomouse      - Switch of the use of the mouse.\n"
       "/readonly     - Forbid bibliography file editing. Equivalent to \"/a ''\".\n"
       "/debug        - Display informative messages for debugging.\n"
       "\n";
  return t;
}

void ShowUsage() {
  ReleaseTerminal();
  // In a redirected file or a pipe the escape codes would be litter, so bold (ESC[1m) and reset
  // (ESC[0m) are passed only when output goes to a terminal.
  const bool tty = StdoutIsTerminal();
  std::cout << UsageText(tty ? "\x1b[1m" : "", tty ? "\x1b[0m" : "") << std::flush;
  ExitProgram(0);
}

void ShowVersion() {
  ReleaseTerminal();
  std::cout << "Kiplex version " << kVersion << "\n" << std::flush;
  ExitProgram(0);
}

}  // namespace kiplex
