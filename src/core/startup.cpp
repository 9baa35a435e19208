#include "core/startup.h"

#include <cstdlib>

#include "bib/line_text.h"
#include "bib/registers.h"
#include "config/config_error.h"
#include "config/config_loader.h"
#include "config/dir_list.h"
#include "config/menu_formats.h"
#include "config/parameters.h"
#include "core/command_line.h"
#include "core/leftovers.h"
#include "core/menus.h"
#include "core/user_reporter.h"
#include "dialogs/bib_file_question.h"
#include "files/filenames.h"
#include "files/io_error.h"
#include "host/filesystem.h"
#include "pattern/pattern_file.h"
#include "store/aux_file.h"
#include "store/bibfiles.h"
#include "store/store.h"
#include "store/wide_text.h"
#include "tui/colours.h"
#include "tui/input.h"
#include "tui/screen.h"
#include "tui/widgets.h"

namespace kiplex {

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

bool IsColourOption(const std::string& n) { return n == "color" || n == "colour"; }

// Scan B: the configuration and pattern names and the display, LINK and
// memory switches. A name given with an option loses the blanks at either
// end only (a Linux name may hold blanks inside), here as for /d.
std::string ScanB(Store& store, Session& session) {
  std::string configName;
  for (const OptionUse& u : OptionsInOrder(session.commandArgs)) {
    if (u.name == "c") {
      configName = TrimLeadingBlanks(TrimTrailingBlanks(u.value));
      if (configName.empty() || !IsLegalFileName(configName))
        FatalConfigError("Error in command line - /c");
    } else if (u.name == "p") {
      session.startup.patternFile = TrimLeadingBlanks(TrimTrailingBlanks(u.value));
      std::string tested = session.startup.patternFile;
      for (int stars = 0; stars < 2; ++stars) {
        const size_t at = tested.find('*');
        if (at != std::string::npos) tested[at] = 'x';
      }
      for (char& c : tested)
        if (c == '?') c = 'h';
      if (tested.empty() || !IsLegalFileName(tested))
        FatalConfigError("Error in command line - /p");
    } else if (u.name == "mono") {
      ColourMode = false;
    } else if (IsColourOption(u.name)) {
      ColourMode = true;
    } else if (u.name == "link" || u.name == "linked") {
      store.files.AskLink(true);
    } else if (u.name == "noems") {
      store.emsAllowed = false;
    } else if (u.name == "noxms") {
      store.xmsAllowed = false;
    }
  }
  return configName;
}

// Scan C: the display again (after the configuration) and the debug flag.
void ScanC(Session& session) {
  for (const OptionUse& u : OptionsInOrder(session.commandArgs)) {
    if (u.name == "mono") ColourMode = false;
    if (IsColourOption(u.name)) ColourMode = true;
    if (u.name == "debug") session.startup.debug = true;
  }
  ApplyDisplayKind(ColourMode);
}

// Scan D: /a replaces the aux list, /readonly empties it.
void ScanD(const std::vector<std::string>& args) {
  for (const OptionUse& u : OptionsInOrder(args)) {
    if (u.name == "a") {
      std::string list = u.value;
      if (list.size() > 1 && (list[0] == '\'' || list[0] == '"' || list[0] == '`') &&
          list.back() == list[0])
        list = list.substr(1, list.size() - 2);
      Params.auxDir = NormaliseDirList(RemoveBlanks(list), "CmdLine AuxDir", TheUserReporter());
    } else if (u.name == "readonly") {
      Params.auxDir.clear();
    }
  }
}

// The command interpreter: COMSPEC, else SHELL, else "sh" along PATH (an
// "sh" that merely lies in the current directory is not taken). The path is
// kept whole: a shortened one would name another program or none.
void FindCommandInterpreter(StartupInfo& startup) {
  startup.comspec = Env("COMSPEC");
  if (startup.comspec.empty()) startup.comspec = Env("SHELL");
  if (startup.comspec.empty()) startup.comspec = FindInList("sh", PathVariableToList(Env("PATH")));
  if (startup.comspec.empty())
    ShowError(" Can't find a command interpreter - set COMSPEC appropriately! ");
}

void DebugReport(const StartupInfo& startup) {
  if (!startup.debug) return;
  ShowMessage(" Comspec=\"" + startup.comspec + "\" ");
  ShowMessage(" TexInputs=\"" + Params.texInputs + "\" ");
  ShowMessage(" AuxDir=\"" + Params.auxDir + "\" ");
  ShowMessage(" Config File=\"" + startup.configFile + "\" ");
  ShowMessage(" FreeDiskRequired = MAX(" + std::to_string(Params.freeDiskMinimum) + ",[bibsize]+" +
              std::to_string(Params.freeDiskMargin) + ") bytes. ");
  ShowMessage(" FreeListRequired = " + std::to_string(Params.freeListRequired) + " bytes. ");
}

// The name as the slot keeps it: the default extension when it has none,
// and the full path.
std::string SlotName(const std::string& name) {
  PathParts parts = SplitPath(name);
  if (parts.extension.empty()) parts.extension = Params.defaultExtension;
  return ExpandPath(parts.directory + parts.name + parts.extension);
}

// Scan G and the names it found: the first name that stands up to the
// existence check (or that the user agrees to create) becomes current; the
// names after it are only resolved, the ones before it that the user gave
// up are kept as typed.
void ChooseBibFiles(Store& store, const std::vector<std::string>& args) {
  const std::vector<std::string> names = BibFileArgs(args);
  store.files.NoneCurrent();
  bool readOnly = false;
  if (names.empty()) {
    std::string name;
    AskBibFile(name, true, true, true, readOnly, 10, 10);
    if (name.empty()) FatalConfigError(" No bibliography files to process! ");
    store.files.Name(1, name);
    store.files.MakeCurrent(1);
  }
  for (size_t i = 0; i < names.size(); ++i) {
    const int k = static_cast<int>(i) + 1;
    const bool first = store.files.current == 0;
    std::string name = names[i];
    if (!AskBibFile(name, false, first, true, readOnly, 10, 10))
      FatalConfigError(NotRegularFileText(name));
    if (!name.empty()) {
      store.files.Name(k, SlotName(name));
      if (first) store.files.MakeCurrent(k);
    } else {
      store.files.Name(k, IsLegalFileName(names[i]) ? SlotName(names[i]) : std::string());
    }
  }
  if (store.files.current == 0) FatalConfigError(" No bibliography files to process! ");
  if (!IsLegalFileName(store.files.currentName))
    FatalConfigError(" Error in command line - bibliography file name ");
}

void OpenCurrentFile(Store& store) {
  store.OpenCurrent();
  TakeReadOnly(store);
  store.files.SetBackupDone(false);
}

}  // namespace

void TakeReadOnly(Store& store) {
  const std::string& name = store.files.currentName;
  const std::string wide = WideTextEncoding(name);
  store.files.SetReadOnly(IsReadOnly(name) || !wide.empty());
  if (!wide.empty()) ShowMessage(WideTextNotice(name, wide));
}

namespace {

void SetUpLink(Store& store) {
  std::vector<std::string> notices;
  store.files.StartLink(&notices);
  for (const std::string& notice : notices) ShowMessage(notice);
}

// The second aux name must be writable, or the duplicate check goes off.
void ProveSecondAuxName(const Store& store, const StartupInfo& startup) {
  if (!Params.checkDuplicate || Params.auxName2.empty() || store.auxFileName.empty()) return;
  if (startup.debug) ShowMessage(" AuxName2 =\"" + Params.auxName2 + "\" ");
  const std::string name = ExpandPath(Params.auxName2);
  if (FileExists(name)) {
    if (IsReadOnly(name)) {
      ShowError(" Can't write to 2nd \"auxname\" - CheckDuplicate deactivated ");
      Params.checkDuplicate = false;
    }
  } else if (!CreateEmptyFile(name)) {
    ShowError(" Can't write to 2nd \"auxname\" - CheckDuplicate deactivated ");
    Params.checkDuplicate = false;
  } else {
    EraseFile(name);
  }
}

// Scan F and the dump file name.
void SetUpDumpFile(Session& session) {
  session.dumpSettings = DumpSettings{};
  for (const OptionUse& u : OptionsInOrder(session.commandArgs)) {
    if (u.name != "d") continue;
    Params.dumpFile = TrimLeadingBlanks(TrimTrailingBlanks(u.value));
    if (Params.dumpFile.empty())
      ShowError(" Error in command line - /d not followed by file name! ");
  }
  if (Params.dumpFile.empty()) return;
  if (!IsLegalFileName(Params.dumpFile)) {
    ShowError(" Error in command line - Illegal DumpFile name! ");
    Params.dumpFile.clear();
    return;
  }
  Params.dumpFile = SlotName(Params.dumpFile);
}

// PREFIX/share/kiplex/ for the program file PREFIX/bin/NAME (any directory
// stands for PREFIX/bin); "" for a name that is not absolute.
std::string InstalledConfigDirectory(const std::string& programFile) {
  if (programFile.empty() || programFile[0] != '/') return "";
  std::string directory = SplitPath(programFile).directory;  // PREFIX/bin/
  directory.pop_back();
  const std::string prefix = directory.empty() ? "/" : SplitPath(directory).directory;
  return prefix + "share/kiplex/";
}

}  // namespace

std::string FindConfigFile(const std::string& given, const std::string& exePath) {
  PathParts parts = SplitPath(given.empty() ? exePath : given);
  const std::string file = parts.name + ".cfg";
  if (!given.empty() && !parts.directory.empty()) {
    const std::string name = parts.directory + file;
    return FileExists(name) ? ExpandPath(name) : "";
  }
  // A program started by its bare name was found along PATH: its directory
  // is the one its file is in, not the current one.
  const std::string programFile = host::ProgramFile();
  const std::string exeDirectory = exePath.find('/') == std::string::npos && !programFile.empty()
                                       ? DirectoryOf(programFile)
                                       : DirectoryOf(ExpandPath(exePath));
  const std::string list = ".;" + PathVariableToList(Env("PATH")) + ";" + exeDirectory;
  const std::string found = FindOnPath(file, list);
  if (!found.empty()) return found;
  const std::string installed = InstalledConfigDirectory(programFile);
  return !installed.empty() && FileExists(installed + file) ? installed + file : "";
}

void StartUp(Store& store, Session& session, Config& config, Menus& menus) {
  StartupInfo& startup = session.startup;
  const std::vector<std::string>& args = session.commandArgs;
  // The memory probes: what they find is what /noxms and /noems can forbid.
  store.xmsAllowed = XmsAvailable();
  store.emsAllowed = EmsAvailable();
  session.stage = StartStage::kBeforeConfiguration;
  Params = Parameters{};
  store.files = BibFileTable{};
  store.index.Drop();  // the entry types may be others now
  // The directory of the first start stays: a Reset resolves the names of
  // the command line there, whatever directory is current by then.
  const std::string startDirectory =
      startup.startDirectory.empty() ? host::CurrentDirectory() : startup.startDirectory;
  startup = StartupInfo{};
  startup.startDirectory = startDirectory;
  config.registers = RegisterTable{};

  const ValidatedLine given = ValidateCommandLine(args);
  SetRoleDefaults(ColourMode);
  store.files.AskLink(false);
  const std::string configName = ScanB(store, session);

  startup.configFile = FindConfigFile(configName, args[0]);
  if (startup.configFile.empty()) FatalConfigError("Can't find a configuration file!");
  if (IsSpecialFile(startup.configFile))
    FatalConfigError("\"" + startup.configFile + "\" is not a regular file!");
  InitScreen();
  ReadConfigurationFirstPass(startup.configFile, given.auxGiven, given.dumpGiven, TheUserReporter(),
                             session.stage, config);
  ScanC(session);
  FillRect(1, 1, kScreenRows, kScreenCols, U' ', Colour(kEntry1));
  FindCommandInterpreter(startup);
  ScanD(args);
  ReadConfigurationSecondPass(config.showFormat);
  Params.swapOption = Params.swapping;
  Params.shellAllowed = true;

  bool mouse = Params.mouse;
  for (const OptionUse& u : OptionsInOrder(args))
    if (u.name == "nomouse") mouse = false;
  MouseInUse = mouse && MouseReset();
  if (MouseInUse) {
    if (Params.mouseCursorGiven) SetTextPointer(Params.mouseCursorFirst, Params.mouseCursorLast);
    ShowMouse();
    ShowMouse();
    HideMouse();
  }
  store.debugMessages = startup.debug;
  store.readOnlyRun = false;
  for (const OptionUse& u : OptionsInOrder(args))
    if (u.name == "readonly") store.readOnlyRun = true;

  DebugReport(startup);
  ChooseBibFiles(store, args);
  OpenCurrentFile(store);
  SetUpLink(store);
  store.auxFileName.clear();
  if (startup.debug && !Params.auxName1.empty())
    ShowMessage(" AuxName1 =\"" + Params.auxName1 + "\" ");
  ChooseAuxFile(store, store.auxFileName, AuxSpaceNeeded(FileSize(store.files.currentName)), false,
                TheUserReporter());
  ProveSecondAuxName(store, startup);
  TakeCareOfLeftovers(store);
  SetUpDumpFile(session);

  ClearEntry(session.entry);
  session.clipboard = Entry{};
  session.pattern = Pattern{};
  if (!startup.patternFile.empty())
    LoadPattern(session.pattern, startup.patternFile, AskPatternFileName);
  BuildEditFieldLists();
  FillMenuTables(menus);
  BuildFormatMenus(menus, config);
}

}  // namespace kiplex
