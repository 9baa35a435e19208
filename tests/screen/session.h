// The ScreenSession harness: the whole program in a thread of its own on the headless
// terminal and fake clock, in a fresh directory, driven like a user (kiplex-script's
// key notation, mouse, clock) and read back cell by cell.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "config/config.h"
#include "core/session.h"
#include "core/ui.h"
#include "host/clock.h"
#include "host/headless_terminal.h"
#include "key_notation.h"
#include "store/store.h"

namespace kiplex {

struct SessionOptions {
  // The configuration: its text, or a file to copy; with neither, the
  // default one beside build/kiplex is used.
  std::string config;
  std::string configFile;
  // Files made in the session's directory before the program starts.
  std::map<std::string, std::string> files;
  // Of those, the ones made read-only (chmod a-w) before the program starts.
  std::vector<std::string> readOnly;
  // Run on the session's directory once the files are made, before the
  // program starts (for what `files` cannot make: FIFOs, links, modes).
  std::function<void(const std::filesystem::path&)> prepare;
  // The command line after the program's name.
  std::vector<std::string> args;
  // The program's path (its configuration is looked for beside it); by
  // default build/kiplex, or the session's directory when a configuration is given.
  std::string executable;
  // The directory the program runs in, relative to the session's (made when
  // missing); by default the session's directory itself.
  std::string workDir;
  int colours = 16;
  int32_t timeOfDay = 12 * 360000;  // hundredths of a second since midnight
  bool entryIndex = true;           // false: the run reads without its entry index
};

// Input is given one keystroke or mouse report each time the program waits;
// every input call returns once all of it was taken and the program waits
// again, or has ended.
class ScreenSession {
 public:
  explicit ScreenSession(SessionOptions options = {});
  ~ScreenSession();
  ScreenSession(const ScreenSession&) = delete;
  ScreenSession& operator=(const ScreenSession&) = delete;

  // Input; <screen> in the notation does nothing here.
  void Type(std::string_view notation);
  void Keys(std::string_view bytes);  // raw key bytes
  void Paste(std::string_view text);  // text pasted, as the terminal sends it between its markers
  void Click(int row, int col);
  void Press(int row, int col);
  void Move(int row, int col);
  void Release();
  void Advance(int ms);
  // Until the program waits for input with nothing queued, or has ended.
  void WaitIdle();

  bool Ended();
  int ExitCode();  // only once Ended()

  // The screen as last sent to the terminal; rows and columns from 1.
  std::string Row(int row) const;  // 80 characters, UTF-8
  std::string Screen() const;      // the 25 rows, each ended by a newline
  std::string TerminalClipboard() const;  // what the program put on the terminal's clipboard
  char32_t CharAt(int row, int col) const;
  uint8_t AttrAt(int row, int col) const;
  int CursorRow() const { return terminal_.CursorRow(); }
  int CursorCol() const { return terminal_.CursorCol(); }
  bool CursorShown() const { return terminal_.CursorShown(); }

  // The session's directory and the files in it.
  const std::filesystem::path& Dir() const { return dir_; }
  std::string ReadFile(const std::string& name) const;
  bool FileExists(const std::string& name) const;

  HeadlessTerminal& Terminal() { return terminal_; }
  // The run's store: its files, aux file name and switches as the program
  // set them.
  const Store& ProgramStore() const { return store_; }
  // The run's session (current entry, pattern, clipboard, dump settings,
  // what start-up found), to be looked at or set while the program waits.
  Session& ProgramSession() { return session_; }
  FakeClock& Clock() { return clock_; }

 private:
  void Run(std::vector<std::string> args);
  void OnIdle();
  void Give(const std::vector<ScriptStep>& steps);

  FakeClock clock_;
  Store store_;
  Session session_;
  Config config_;
  Ui ui_;
  HeadlessTerminal terminal_{clock_};
  std::filesystem::path dir_;
  std::filesystem::path previousDir_;
  HeldMouse mouse_;

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<ScriptStep> pending_;  // input the program has not yet been given
  bool idle_ = false;               // the program waits in the idle handler with nothing pending
  bool stop_ = false;               // it must unwind
  bool ended_ = false;
  int exitCode_ = -1;
  std::string error_;  // an exception that escaped the program
  std::thread program_;
};

// The program started on refs.bib holding `bib`, with more words after it.
SessionOptions OnFile(const std::string& bib, std::vector<std::string> more = {});
// The top frame line with each run of double lines as one blank, e.g.
// "▲ e2 2 ▲": the entry's label and number.
std::string TopLine(const ScreenSession& s);
// `count` cells of a row from column `col` on, as UTF-8.
std::string Cells(const ScreenSession& s, int row, int col, int count);
// A pattern file whose one term looks for `text` in the entry name, saved on.
std::string PatternOnEntryName(const std::string& text);
// Whether the text stands anywhere on the screen.
bool OnScreen(const ScreenSession& s, const std::string& text);
// The first row of the screen that shows the text, or 0.
int RowOf(const ScreenSession& s, const std::string& text);

}  // namespace kiplex
