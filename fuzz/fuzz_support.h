// What every fuzz target needs: a reporter that acknowledges every box of
// the store and the configuration, the program's screen on the headless
// terminal for the screens' own boxes (acknowledged at once), and a private
// directory for the files a target writes.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../tests/unit/headless_screen.h"
#include "host/clock.h"
#include "host/filesystem.h"
#include "host/headless_terminal.h"
#include "store/store_reporter.h"
#include "tui/colours.h"
#include "tui/input.h"
#include "tui/screen.h"

namespace kiplex {
namespace fuzz {

// Sees every box and takes the first answer of every question.
class QuietReporter : public StoreReporter {
 public:
  void Error(const std::string&) override {}
  void Message(const std::string&) override {}
  bool AskTwo(const std::string&, const std::string&, const std::string&,
              const std::string&) override {
    return true;
  }
  std::string AskAuxDir(const std::string& current) override { return current; }
  void Unbalanced(std::string_view) override {}
  void CheckName(Store&, std::string&, const std::string&, Pattern&) override {}
  void EndNameCheck() override {}
};

// Takes the screen afresh (a fatal error gives it back); a box waiting for
// a key gets Enter.
inline void StartScreen() {
  static FakeClock clock;
  static HeadlessTerminal terminal(clock);
  terminal.SetIdleHandler([](int) { terminal.PushKeys("\r"); });
  StartHeadlessScreen(terminal, clock, false);
}

// A directory of this process's own, made once and removed at exit.
inline const std::string& WorkDir() {
  static const std::string dir = [] {
    std::string tmpl = "/tmp/kiplex-fuzz-XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    return tmpl;
  }();
  static const bool removal = [] {
    return std::atexit([] { std::filesystem::remove_all(WorkDir()); }) == 0;
  }();
  (void)removal;
  return dir;
}

// Writes the bytes into the work directory under `name`; returns the path.
// Through the program's file system, which may be one in memory.
inline std::string WriteInput(const std::string& name, const uint8_t* data, size_t size) {
  const std::string path = WorkDir() + "/" + name;
  host::File out;
  if (out.Create(path) != 0 || out.WriteAt(0, data, size) != 0 || out.Truncate(size) != 0)
    std::abort();
  return path;
}

// The whole content of a file, read through the program's file system.
inline std::string ReadBack(const std::string& path) {
  host::File in;
  host::FileStatus status;
  std::string text;
  if (in.OpenForReading(path) != 0 || in.GetStatus(&status) != 0) return text;
  text.resize(static_cast<size_t>(status.size));
  size_t got = 0;
  in.ReadAt(0, text.data(), text.size(), &got);
  text.resize(got);
  return text;
}

// Stops the run with a message on standard error, so the fuzzer keeps the
// input as a finding.
[[noreturn]] inline void Fail(const std::string& what) {
  fprintf(stderr, "round trip broken: %s\n", what.c_str());
  std::abort();
}

}  // namespace fuzz
}  // namespace kiplex
