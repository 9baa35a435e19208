// Shared by the configuration tests: a configuration written to a temporary
// file and loaded on the headless terminal, with what the load printed,
// the error boxes it showed and its exit code.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "config/config_error.h"
#include "config/config_loader.h"
#include "core/app.h"
#include "core/user_reporter.h"
#include "fresh_globals.h"
#include "headless_screen.h"
#include "host/clock.h"
#include "host/headless_terminal.h"
#include "text/text.h"
#include "tui/colours.h"
#include "tui/input.h"
#include "tui/screen.h"

namespace kiplex {
namespace testing_config {

// The smallest configuration the loader accepts; tests add to it.
inline const char kMinimal[] =
    "\\parameters{\n version = 1.3b\n}\n"
    "\\fields{\n author\n title{cap}\n year{num}\n}\n"
    "\\entrytypes{\n article{author, title, <year>}\n}\n"
    "\\showformat{\n<<author>>\n}\n"
    "end\n";

struct LoadResult {
  bool exited = false;
  int code = 0;
  std::string out;                 // what went to standard output
  std::string err;                 // what went to standard error
  std::vector<std::string> boxes;  // the screen's text each time the program waited for a key
  bool BoxShowed(const std::string& text) const {
    for (const std::string& screen : boxes)
      if (screen.find(text) != std::string::npos) return true;
    return false;
  }
};

class ConfigTest : public FreshGlobalsTest {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("kiplex_config_" + std::to_string(::getpid()) + "_" +
            std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    oldCwd_ = std::filesystem::current_path();
    terminal_ = std::make_unique<HeadlessTerminal>(Clock());
    StartHeadlessScreen(*terminal_, Clock(), MouseInUse);
    ColourMode = true;
    terminal_->SetIdleHandler([this](int) {
      if (++waits_ > 50) throw std::runtime_error("the program kept waiting for keys");
      result_.boxes.push_back(ScreenText());
      terminal_->PushKeys("\r");
    });
  }

  void TearDown() override {
    RestoreScreen();
    std::filesystem::current_path(oldCwd_);
    std::filesystem::remove_all(dir_);
  }

  static std::string ScreenText() {
    std::u32string text;
    const CellGrid& cells = ScreenCells();
    for (int row = 0; row < kScreenRows; ++row) {
      for (int col = 0; col < kScreenCols; ++col) text += cells[row * kScreenCols + col].ch;
      text += U'\n';
    }
    return EncodeUtf8(text);
  }

  std::string Write(const std::string& name, const std::string& text) {
    const std::filesystem::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }

  // Runs `action` as the program would, catching its end and its output.
  LoadResult Run(const std::function<void()>& action) {
    result_ = LoadResult{};
    waits_ = 0;
    std::ostringstream out, err;
    std::streambuf* oldOut = std::cout.rdbuf(out.rdbuf());
    std::streambuf* oldErr = std::cerr.rdbuf(err.rdbuf());
    auto restore = [&] {
      std::cout.rdbuf(oldOut);
      std::cerr.rdbuf(oldErr);
    };
    try {
      action();
    } catch (const FatalError& e) {
      result_.exited = true;
      result_.code = ReportFatalError(e.message, stage_);
    } catch (const ProgramExit& e) {
      result_.exited = true;
      result_.code = e.code;
    } catch (...) {
      restore();
      throw;
    }
    restore();
    result_.out = out.str();
    result_.err = err.str();
    return result_;
  }

  LoadResult Load(const std::string& text, bool cmdGaveAux = false, bool cmdGaveDump = false) {
    const std::string path = Write("test.cfg", text);
    return Run([&] {
      LoadConfiguration(path, cmdGaveAux, cmdGaveDump, TheUserReporter(), stage_, config_);
    });
  }

  // The minimal configuration with `extra` put before its end.
  LoadResult LoadWith(const std::string& extra) {
    std::string text = kMinimal;
    text.insert(text.rfind("end\n"), extra);
    return Load(text);
  }

  std::filesystem::path dir_;
  std::filesystem::path oldCwd_;
  static FakeClock& Clock() {
    static FakeClock clock;
    return clock;
  }
  std::unique_ptr<HeadlessTerminal> terminal_;
  LoadResult result_;
  int waits_ = 0;
  StartStage stage_ = StartStage::kBeforeConfiguration;  // as the loads leave it
  Config config_;                                        // what the loads read
};

}  // namespace testing_config
}  // namespace kiplex
