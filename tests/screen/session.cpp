/*
 * Runs the whole program in a thread of its own, so that a test can type into it and look at the
 * screen in strict turns. Input calls append steps to pending_ and then block. OnIdle, in the
 * program's thread, hands these steps to the terminal one at a time and sets idle_ once none is
 * left, which lets the test go on. mu_ guards this exchange and cv_ signals both ways. When an
 * input call returns, the program is therefore waiting again or has ended, and the screen read
 * next is settled.
 */
#include "session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "core/app.h"
#include "fresh_globals.h"
#include "pattern/pattern_file.h"
#include "text/text.h"

namespace kiplex {

namespace {

// Counts for one wait, not for the session: each WaitIdle starts it anew.
constexpr auto kIdleLimit = std::chrono::seconds(10);

// Thrown from the idle handler to unwind a program that still waits.
struct SessionStopped {};

// create_directory returns false for a name already taken, so the loop draws another number and
// never hands out a directory that existed before.
std::filesystem::path FreshDirectory() {
  std::random_device random;
  const auto base = std::filesystem::temp_directory_path();
  for (;;) {
    const auto dir = base / ("kiplex-session-" + std::to_string(random()));
    if (std::filesystem::create_directory(dir)) return dir;
  }
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::filesystem::path BuildDir() {
  const char* dir = std::getenv("KIPLEX_BUILD_DIR");
  return dir && *dir ? std::filesystem::path(dir) : std::filesystem::current_path();
}

}  // namespace

// Each session starts the program as a new process would find it.
ScreenSession::ScreenSession(SessionOptions options) {
  // The globals, the clock, the terminal and the current directory belong to the whole process, so
  // two sessions must not be alive at once.
  ResetGlobals();
  store_.index.enabled = options.entryIndex;
  dir_ = FreshDirectory();
  for (const auto& [name, text] : options.files) WriteFile(dir_ / name, text);
  // Write permission goes only after all files are written, as WriteFile has to open them for
  // writing.
  for (const std::string& name : options.readOnly)
    std::filesystem::permissions(dir_ / name,
                                 std::filesystem::perms::owner_write |
                                     std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
  // Sees the files and their permissions in place, but runs before the configuration: a kiplex.cfg
  // it creates is overwritten if the options bring one.
  if (options.prepare) options.prepare(dir_);
  std::string executable = options.executable;
  if (!options.configFile.empty()) {
    std::filesystem::copy_file(options.configFile, dir_ / "kiplex.cfg",
                               std::filesystem::copy_options::overwrite_existing);
  } else if (!options.config.empty()) {
    WriteFile(dir_ / "kiplex.cfg", options.config);
  }
  // With a configuration the path points into dir_, beside the kiplex.cfg just put there. BuildDir
  // may fall back to the current directory, so this must come before the change of directory
  // below.
  if (executable.empty())
    executable =
        (options.config.empty() && options.configFile.empty() ? BuildDir() : dir_) / "kiplex";

  terminal_.SetColours(options.colours);
  clock_.SetTimeOfDay(options.timeOfDay);
  terminal_.SetIdleHandler([this](int) { OnIdle(); });
  SetClock(&clock_);
  SetTerminal(&terminal_);
  previousDir_ = std::filesystem::current_path();
  std::filesystem::create_directories(dir_ / options.workDir);
  std::filesystem::current_path(dir_ / options.workDir);

  std::vector<std::string> args = {executable};
  args.insert(args.end(), options.args.begin(), options.args.end());
  // The thread takes its own copy of args, since it outlives this constructor.
  program_ = std::thread([this, args] { Run(args); });
  WaitIdle();
}

// The order matters: the program must have left its thread before the globals it uses are reset,
// and the old directory is current again before dir_ is removed. After the join, error_ can be
// read without the lock.
ScreenSession::~ScreenSession() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
  }
  cv_.notify_all();
  program_.join();
  ResetGlobals();
  std::error_code ignored;
  std::filesystem::current_path(previousDir_, ignored);
  std::filesystem::remove_all(dir_, ignored);
  if (!error_.empty()) ADD_FAILURE() << "the program ended with an exception: " << error_;
}

// A stop by the destructor is no error and leaves error_ empty. The exit code stays -1 whenever an
// exception ended the program.
void ScreenSession::Run(std::vector<std::string> args) {
  int code = -1;
  try {
    code = RunKiplex(args, store_, session_, config_, ui_);
  } catch (const SessionStopped&) {
  } catch (const std::exception& e) {
    error_ = e.what();
  } catch (...) {
    error_ = "an unknown exception";
  }
  std::lock_guard<std::mutex> lock(mu_);
  ended_ = true;
  exitCode_ = code;
  cv_.notify_all();
}

// In the program's thread, whenever the program waits with an empty queue.
void ScreenSession::OnIdle() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    // Checked before pending_, so steps still queued are dropped at a stop. The exception unwinds
    // RunKiplex up to Run.
    if (stop_) throw SessionStopped{};
    if (!pending_.empty()) {
      const ScriptStep step = pending_.front();
      pending_.pop_front();
      QueueStep(terminal_, step, mouse_);
      return;
    }
    idle_ = true;
    cv_.notify_all();
    // Waiting releases mu_, so that Give can append steps. idle_ is cleared under the same lock
    // before a step is taken.
    cv_.wait(lock, [this] { return stop_ || !pending_.empty(); });
    idle_ = false;
  }
}

void ScreenSession::WaitIdle() {
  std::unique_lock<std::mutex> lock(mu_);
  // idle_ alone is not enough: just after Give it can still be true from the previous wait, while
  // the new steps lie in pending_.
  const bool done =
      cv_.wait_for(lock, kIdleLimit, [this] { return ended_ || (idle_ && pending_.empty()); });
  if (!done) throw std::runtime_error("the program neither waited for input nor ended in time");
}

void ScreenSession::Give(const std::vector<ScriptStep>& steps) {
  {
    // The block ends the lock before WaitIdle, which locks mu_ itself. After the program's end the
    // steps just stay in pending_ and the call returns at once.
    std::lock_guard<std::mutex> lock(mu_);
    pending_.insert(pending_.end(), steps.begin(), steps.end());
  }
  cv_.notify_all();
  WaitIdle();
}

void ScreenSession::Type(std::string_view notation) {
  std::vector<ScriptStep> steps;
  for (const ScriptStep& step : ParseKeyNotation(notation))
    if (step.kind != ScriptStep::kScreen) steps.push_back(step);
  Give(steps);
}

void ScreenSession::Keys(std::string_view bytes) { Give(KeystrokesOf(bytes)); }

void ScreenSession::Paste(std::string_view text) {
  ScriptStep step;
  step.kind = ScriptStep::kPaste;
  step.keys = std::string(text);
  Give({step});
}

std::string ScreenSession::TerminalClipboard() const { return terminal_.Clipboard(); }

void ScreenSession::Click(int row, int col) {
  Type("<click:" + std::to_string(row) + "," + std::to_string(col) + ">");
}

void ScreenSession::Press(int row, int col) {
  Type("<press:" + std::to_string(row) + "," + std::to_string(col) + ">");
}

void ScreenSession::Move(int row, int col) {
  Type("<move:" + std::to_string(row) + "," + std::to_string(col) + ">");
}

void ScreenSession::Release() { Type("<release>"); }

void ScreenSession::Advance(int ms) { Type("<wait:" + std::to_string(ms) + ">"); }

bool ScreenSession::Ended() {
  std::lock_guard<std::mutex> lock(mu_);
  return ended_;
}

int ScreenSession::ExitCode() {
  std::lock_guard<std::mutex> lock(mu_);
  return exitCode_;
}

// Rows and columns count from 1, so row 2, column 1 is cell kScreenCols. The result is UTF-8: a
// frame character takes three bytes, and a byte offset is not a column.
std::string ScreenSession::Row(int row) const {
  const CellGrid cells = terminal_.Cells();
  std::string out;
  for (int c = 1; c <= kScreenCols; ++c)
    out += EncodeUtf8(cells[(row - 1) * kScreenCols + c - 1].ch);
  return out;
}

std::string ScreenSession::Screen() const {
  std::string out;
  for (int r = 1; r <= kScreenRows; ++r) out += Row(r) + "\n";
  return out;
}

char32_t ScreenSession::CharAt(int row, int col) const {
  return terminal_.Cells()[(row - 1) * kScreenCols + col - 1].ch;
}

uint8_t ScreenSession::AttrAt(int row, int col) const {
  return terminal_.Cells()[(row - 1) * kScreenCols + col - 1].attr;
}

// The name is relative to dir_, even when the program runs in workDir. A file that cannot be
// opened throws, so it is not mistaken for an empty one.
std::string ScreenSession::ReadFile(const std::string& name) const {
  std::ifstream in(dir_ / name, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + name);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool ScreenSession::FileExists(const std::string& name) const {
  return std::filesystem::exists(dir_ / name);
}

SessionOptions OnFile(const std::string& bib, std::vector<std::string> more) {
  SessionOptions options;
  options.files["refs.bib"] = bib;
  options.args = {"refs.bib"};
  options.args.insert(options.args.end(), more.begin(), more.end());
  return options;
}

// Turns each run of the frame line into one blank: "▲══a═1══▲" becomes "▲ a 1 ▲", and a line
// without an entry "▲ ▲".
std::string TopLine(const ScreenSession& s) {
  std::string out;
  const std::string row = s.Row(2), line = "═";
  for (size_t i = 0; i < row.size();) {
    if (row.compare(i, line.size(), line) == 0) {
      if (out.empty() || out.back() != ' ') out += ' ';
      i += line.size();
    } else {
      out += row[i++];
    }
  }
  return out;
}

std::string Cells(const ScreenSession& s, int row, int col, int count) {
  std::string out;
  for (int c = col; c < col + count && c <= kScreenCols; ++c) out += EncodeUtf8(s.CharAt(row, c));
  return out;
}

// Builds the smallest pattern, one term on field number 0. The arrays are filled from index 1, and
// token 1 refers to term 1.
std::string PatternOnEntryName(const std::string& text) {
  Pattern p;
  p.tokens[1] = 1;
  p.tokenCount = 1;
  p.termCount = 1;
  p.fieldCounts[1] = 1;
  p.fieldLists[1][1] = 0;
  p.SetTerm(1, text);
  p.stackDepth = 1;
  p.on = true;
  const PatternRecord record = EncodePatternRecord(p);
  return std::string(record.begin(), record.end());
}

// Rows are joined by newlines, so a text that wraps onto the next row is not found as one piece.
bool OnScreen(const ScreenSession& s, const std::string& text) {
  return s.Screen().find(text) != std::string::npos;
}

// The topmost row holding the text, or 0 if there is none, which is no valid row.
int RowOf(const ScreenSession& s, const std::string& text) {
  for (int r = 1; r <= kScreenRows; ++r)
    if (s.Row(r).find(text) != std::string::npos) return r;
  return 0;
}

}  // namespace kiplex
