/*
 * Runs the program from the first screen set-up to the exit code. Start-up, main loop and
 * shut-down run inside one try block; what ends them early arrives as an exception, whose handler
 * settles the exit code or passes it on. The two guard objects stand outside that block, so the
 * input rules and temporary files are dropped after a handler has done its work.
 */
#include "core/app.h"

#include <iostream>

#include "config/config.h"
#include "config/config_error.h"
#include "core/main_loop.h"
#include "core/shutdown.h"
#include "core/startup.h"
#include "core/ui.h"
#include "edit/input_rules.h"
#include "files/io_error.h"
#include "host/filesystem.h"
#include "host/temporary_files.h"
#include "store/store.h"
#include "tui/colours.h"
#include "tui/input.h"
#include "tui/screen.h"
#include "tui/widgets.h"

namespace kiplex {

void ExitProgram(int code) { throw ProgramExit{code}; }

int ReportFatalError(const std::string& message, StartStage stage) {
  if (stage == StartStage::kConfigured) {
    ShowError(message);
    ReleaseTerminal();
  } else {
    ReleaseTerminal();
    std::cout << "\n";
    if (stage == StartStage::kReadingConfiguration) std::cout << "Configuration file error:\n   ";
    std::cout << message << std::endl;
  }
  return 1;
}

int RunKiplex(const std::vector<std::string>& args) {
  Store store;
  Session session;
  Config config;
  Ui ui;
  return RunKiplex(args, store, session, config, ui);
}

int RunKiplex(const std::vector<std::string>& args, Store& store, Session& session, Config& config,
              Ui& ui) {
  // Temporary files still there at any way out are the program's to remove.
  struct RemoveTemporaries {
    ~RemoveTemporaries() { host::RemoveTemporaries(); }
  } removeTemporaries;
  // The inputs' rules hold the run's registers, which end with the run.
  struct DropInputRules {
    ~DropInputRules() { DropProgramInputRules(); }
  } dropInputRules;
  try {
    host::IgnoreFileSizeSignal();
    ResetScreen();
    ResetInput();
    InitScreen();
    SetBaseAttributes();
    UseProgramInputRules(config.registers);
    session.commandArgs = args;
    // Keeps word 0 present, which the command-line scans skip as the program's own path.
    if (session.commandArgs.empty()) session.commandArgs.push_back("kiplex");
    StartUp(store, session, config, ui.menus);
    if (MouseInUse) {
      for (int i = 0; i < 3; ++i) ShowMouse();
      HideMouse();
    }
    MainLoop(store, session, config, ui);
    ShutDown(store, true);
    return 0;
  } catch (const ProgramExit& e) {
    // The thrower has already done its own shut-down, as Settled does in the Edit menu, so only
    // the screen is left to restore.
    RestoreScreen();
    return e.code;
  } catch (const FatalError& e) {
    // The store is closed before the error is shown; session.stage then tells ReportFatalError how
    // far start-up came and so where the message goes.
    store.Close(true);
    const int code = ReportFatalError(e.message, session.stage);
    RestoreScreen();
    return code;
  } catch (const RuntimeErrorExit& e) {
    ShutDown(store, false);
    std::cerr << "Runtime error " << e.err << ": " << e.text << "\n";
    return 1;
  } catch (...) {
    // An exception of another kind is passed on, but only after the screen has been restored.
    RestoreScreen();
    throw;
  }
}

}  // namespace kiplex
