/*
 * Loads the configuration in two passes over one shared file object. The first resets the
 * settings, hands known sections to their readers, which take their lines from the same file, then
 * checks and completes the tables. The second rewinds the file, which the first must have left
 * open, reads until a ShowFormat is compiled and closes it. The edit-field lists come last, since
 * they need the entry types and the mode from the first pass. Sections a pass has no reader for
 * are stepped over by counting braces.
 */
#include "config/config_loader.h"

#include "bib/fields.h"
#include "bib/line_text.h"
#include "bib/registers.h"
#include "config/config_error.h"
#include "config/config_file.h"
#include "config/menu_formats.h"
#include "config/parameters.h"
#include "config/section_readers.h"
#include "config/showformat.h"
#include "files/io_error.h"

namespace kiplex {

namespace {

// Stays open between the passes; after a fatal error it may still be open, and the next Open
// closes it first.
ConfigFile gFile;

// Whether the line (blanks already removed) is a section header: it begins
// with a backslash and holds a "{". Its keyword, lower-cased, may be empty
// ("\{"); such a section is skipped like any unknown one.
bool IsHeader(const std::string& line, std::string& keyword) {
  const size_t open = line.find('{');
  if (line.empty() || line[0] != '\\' || open == std::string::npos) return false;
  // In "\Fields{" the brace is at index 7, so the six characters from index 1 on give "fields".
  keyword = LowerAscii(line.substr(1, open - 1));
  return true;
}

// Brace count of a line whose escaped braces do not count: "\{" and "\}",
// and for the ShowFormat also "\\" (an escaped backslash before a brace) and
// nothing from its first ";" on, which starts a comment there.
int CountWithEscapes(const std::string& line, bool showFormat) {
  int balance = 0;
  for (size_t at = 0; at < line.size(); ++at) {
    const char next = at + 1 < line.size() ? line[at + 1] : '\0';
    const bool escaped =
        next == '{' || next == '}' || (showFormat && (next == '\\' || next == ';'));
    // An escaped pair is stepped over whole, so "\{a}" counts -1; in a ShowFormat "\;" likewise
    // does not start a comment.
    if (line[at] == '\\' && escaped) {
      ++at;
      continue;
    }
    if (showFormat && line[at] == ';') break;
    balance += (line[at] == '{') - (line[at] == '}');
  }
  return balance;
}

enum class Escapes { kNone, kRegisters, kShowFormat };

int Count(const std::string& line, Escapes escapes) {
  if (escapes == Escapes::kNone) return BraceBalance(line);
  return CountWithEscapes(line, escapes == Escapes::kShowFormat);
}

void SkipSection(const std::string& header, Escapes escapes) {
  // The header counts too: "\name{" starts at depth 1, while "\name{}" gives 0 and no further line
  // is read.
  int depth = Count(header, escapes);
  std::string line;
  while (depth > 0 && !gFile.Exhausted() && gFile.Next(line)) depth += Count(line, escapes);
}

void CheckRead() {
  if (gFile.ReadError() != 0) RuntimeError(gFile.ReadError());
}

void SetDefaults(Config& config) {
  // Must run before the sections are read; whatever Params held before the load is lost here.
  Params = Parameters{};
  ClearFieldsAndTypes();
  config = Config{};
}

void FirstPass(ParameterContext& context, Config& config) {
  std::string raw;
  while (gFile.Next(raw)) {
    const std::string line = RemoveBlanks(raw);
    if (gFile.Exhausted()) break;  // the last line is never taken as a header
    std::string keyword;
    if (!IsHeader(line, keyword)) continue;
    // The order of sections in the file matters: a menu format section ends the load if no field
    // is known yet.
    if (keyword == "fields") ReadFieldsSection(gFile);
    else if (keyword == "entrytypes") ReadEntryTypesSection(gFile);
    else if (keyword == "parameters") ReadParametersSection(gFile, context);
    else if (keyword == "registers") ReadRegistersSection(gFile, config.registers);
    else if (keyword == "colors" || keyword == "colours") ReadColoursSection(gFile);
    else if (keyword == "patternformats") ReadMenuFormatSection(gFile, config.patternFormats);
    else if (keyword == "dumpformats") ReadMenuFormatSection(gFile, config.dumpFormats);
    else SkipSection(line, keyword == "showformat" ? Escapes::kShowFormat : Escapes::kNone);
  }
  // Next also returns false on a failed read, so that case is reported here, before the later
  // checks can blame missing content.
  CheckRead();
}

void ResolveOverviewNames() {
  // Unknown names are dropped and the rest close up: "author", "foo", "year" with foo undeclared
  // fill two places of overviewFields.
  Params.overviewCount = 0;
  for (int n = 0; n < Params.overviewNameCount; ++n)
    for (int i = 1; i <= Fields.declaredCount && Params.overviewCount < 3; ++i)
      if (Fields.decl[i].name == LowerAscii(Params.overviewNames[n]))
        Params.overviewFields[Params.overviewCount++] = i;
}

}  // namespace

void ReadConfigurationFirstPass(const std::string& fileName, bool cmdGaveAuxOrReadOnly,
                                bool cmdGaveDumpFile, ConfigReporter& reporter, StartStage& stage,
                                Config& config) {
  if (!gFile.Open(fileName)) RuntimeError(gFile.ReadError());
  stage = StartStage::kReadingConfiguration;
  SetDefaults(config);
  ParameterContext context{reporter};
  context.cmdGaveAuxOrReadOnly = cmdGaveAuxOrReadOnly;
  context.cmdGaveDumpFile = cmdGaveDumpFile;
  FirstPass(context, config);

  if (!context.versionSeen) FatalConfigError(" Missing version number in the configuration file! ");
  // From here on a fatal error is shown as a box; the missing version above still comes out as a
  // line.
  stage = StartStage::kConfigured;
  if (Fields.count == 0) FatalConfigError(" No fields defined in the configuration file! ");
  if (EntryTypes.count == 0)
    FatalConfigError(" No entry types defined in the configuration file! ");
  // Must be set before ResolveOverviewNames, which searches only up to it; BuildEditFieldLists
  // uses it in mode 4.
  Fields.declaredCount = Fields.count;
  for (int i = 1; i <= EntryTypes.count; ++i) {
    std::string& name = EntryTypes.type[i].name;
    name = LowerAscii(name).substr(0, 40);
  }
  ResolveOverviewNames();
}

void ReadConfigurationSecondPass(ShowFormat& format) {
  gFile.Rewind();
  std::string raw;
  while (!format.compiled && gFile.Next(raw)) {
    const std::string line = RemoveBlanks(raw);
    if (gFile.Exhausted()) break;
    std::string keyword;
    if (!IsHeader(line, keyword)) continue;
    if (keyword == "showformat") ReadShowFormatSection(gFile, format);
    else
      SkipSection(line, keyword.find("register") != std::string::npos ? Escapes::kRegisters
                                                                      : Escapes::kNone);
  }
  CheckRead();
  gFile.Close();
  if (!format.compiled) FatalConfigError(" \"ShowFormat\" environment missing in .CFG file! ");
}

void BuildEditFieldLists() {
  const int mode = Params.editFieldMode;
  for (int t = 1; t <= EntryTypes.count; ++t) {
    EntryType& type = EntryTypes.type[t];
    type.editFields.clear();
    if (mode == 4) {
      for (int f = 1; f <= Fields.declaredCount; ++f) type.editFields.push_back(f);
      continue;
    }
    for (int f : type.fields) {
      // A positive number is a required field, a negative one an optional field: in mode 2, {3,
      // -5} gives {5}.
      const bool wanted = f > 0 ? (mode & 1) != 0 : (mode & 2) != 0;
      if (wanted && type.editFields.size() < static_cast<size_t>(kMaxFields))
        type.editFields.push_back(f > 0 ? f : -f);
    }
  }
}

void LoadConfiguration(const std::string& fileName, bool cmdGaveAuxOrReadOnly, bool cmdGaveDumpFile,
                       ConfigReporter& reporter, StartStage& stage, Config& config) {
  ReadConfigurationFirstPass(fileName, cmdGaveAuxOrReadOnly, cmdGaveDumpFile, reporter, stage,
                             config);
  ReadConfigurationSecondPass(config.showFormat);
  BuildEditFieldLists();
}

}  // namespace kiplex
