// The parameters section: one "keyword = value" (or "keyword{value}") a
// line; comment lines begin with a character other than a letter.
#include <cstdint>
#include <string>

#include "bib/line_text.h"
#include "config/config_error.h"
#include "config/dir_list.h"
#include "config/next_token.h"
#include "config/parameters.h"
#include "config/section_readers.h"
#include "files/filenames.h"

namespace kiplex {

namespace {

constexpr char kParameterDelimiters[] = "={}";

bool Contains(const std::string& text, const char* word) {
  return text.find(word) != std::string::npos;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// `value` keeps its old content when the text is no number or is out of range.
bool SixteenBit(const std::string& text, int& value) {
  long long n = 0;
  if (!ParseWholeNumber(text, n) || n < -32768 || n > 32767) return false;
  value = static_cast<int>(n);
  return true;
}

// One parameter line: the keyword, its value in lower case and as written,
// and the whole line in lower case for the flag tests.
struct ParameterLine {
  std::string keyword;
  std::string value;
  std::string rawValue;
  std::string lower;
  std::string text;    // everything after the first "=" as written, outer blanks trimmed
  int valueStart = 0;  // where the text after the keyword starts, 0 if none
  // Looks at the whole line, keyword included: a keyword containing "on" or "yes" would read as
  // switched on whatever its value.
  bool Flag() const { return Contains(lower, "yes") || Contains(lower, "on"); }
};

// In "version=1.3b" the first token is the keyword, and position 9, just after the "=", starts the
// value, which ends at the next "=", "{" or "}".
ParameterLine SplitLine(const std::string& raw) {
  ParameterLine p;
  p.lower = LowerAscii(raw);
  int position = 1;
  p.keyword = NextToken(p.lower, kParameterDelimiters, position);
  p.valueStart = position;
  if (position != 0) {
    // One position serves both spellings, which relies on LowerAscii keeping the length.
    int lowerAt = position, rawAt = position;
    p.value = RemoveBlanks(NextToken(p.lower + " ", kParameterDelimiters, lowerAt));
    p.rawValue = RemoveBlanks(NextToken(raw + " ", kParameterDelimiters, rawAt));
  }
  // The value above stops at a brace, but "citeformat=\cite{%k}" needs its braces, so this text
  // keeps "\cite{%k}" whole.
  const size_t equals = raw.find('=');
  if (equals != std::string::npos) {
    const size_t first = raw.find_first_not_of(" \t", equals + 1);
    const size_t last = raw.find_last_not_of(" \t\r");
    if (first != std::string::npos && last >= first) p.text = raw.substr(first, last - first + 1);
  }
  return p;
}

void ReadMouse(const ParameterLine& p) {
  Params.mouse = !(Contains(p.value, "no") || Contains(p.value, "off"));
  if (!Contains(p.value, "hmousecursor")) return;
  // With letters and punctuation as delimiters, "yes,hmousecursor[10,12]" leaves just 10 and 12.
  // The minus sign is a delimiter too, so no negative number comes through.
  std::string delimiters = ",.[]-_()*&^%$#@!~|=<>;:\"?/ ";
  for (char c = 'a'; c <= 'z'; ++c) delimiters += c;
  int position = 1;
  const std::string first = NextToken(p.value, delimiters, position);
  // Position 0 would make NextToken start over at the first character and return the first number
  // again.
  const std::string last = position == 0 ? "" : NextToken(p.value, delimiters, position);
  int a = 0, b = 0;
  if (SixteenBit(first, a) && SixteenBit(last, b)) {
    Params.mouseCursorGiven = true;
    Params.mouseCursorFirst = a;
    Params.mouseCursorLast = b;
  }
}

void ReadMultitaskerSwitches(const ParameterLine& p) {
  int position = 1;
  while (position != 0) {
    const std::string word = NextToken(p.value, ",;", position);
    if (word == "nomouse") Params.mtNoMouse = true;
    else if (word == "noems") Params.mtNoEms = true;
    else if (word == "noxms") Params.mtNoXms = true;
    else if (word == "noshell") Params.shellAllowed = false;
    else if (word.rfind("hmousecursor", 0) == 0) {
      int at = 1;
      // Skips the 12 letters of "hmousecursor". "5-7" and "5to7" both give 5 and 7, while a comma
      // would already have ended the word.
      const std::string numbers = word.substr(12);
      const std::string first = NextToken(numbers, "-.to", at);
      const std::string last = at == 0 ? "" : NextToken(numbers, "-.to", at);
      int a = 0, b = 0;
      if (SixteenBit(first, a) && SixteenBit(last, b)) {
        Params.mtCursorFirst = a;
        Params.mtCursorLast = b;
      }
    }
  }
}

void ReadDefaultExtension(const ParameterLine& p) {
  std::string extension = p.rawValue;
  if (extension.empty() || extension[0] != '.') extension = "." + extension;
  // Four bytes with the dot: ".bibl" becomes ".bib". The check below sees only what is left after
  // the cut.
  if (extension.size() > 4) extension.resize(4);
  for (size_t i = 1; i < extension.size(); ++i)
    if (FileNameChars().find(extension[i]) == std::string::npos || extension[i] == '/')
      FatalConfigError("Illegal character in \"defaultextention\" definition!");
  Params.defaultExtension = extension;
}

// Up to three sizes such as 20k, 1m or 4096.
void ReadFreeDiskRequired(const ParameterLine& p) {
  int position = 1;
  for (int index = 0; index < 3 && position != 0; ++index) {
    // The letters among the delimiters strip unit endings, so "20kb" arrives as "20k".
    std::string size = NextToken(p.value, "{},;[]<>+ bisze", position);
    if (size.empty()) break;
    long long multiplier = 1;
    if (size.find('k') != std::string::npos) {
      size.resize(size.find('k'));
      multiplier = 1024;
    } else if (size.find('m') != std::string::npos) {
      size.resize(size.find('m'));
      multiplier = 1048576;
    }
    long long n = 0;
    // A bad size still uses up its place, so the sizes after it keep their meaning.
    if (!ParseWholeNumber(size, n)) continue;
    n *= multiplier;
    // "2048m" gives 2147483648, one more than fits, and is ignored.
    if (n > INT32_MAX || n < INT32_MIN) continue;
    const int32_t bytes = static_cast<int32_t>(n);
    // The first size sets the free list as well, until a third one replaces that: "20k" alone
    // makes both 20480.
    if (index == 0) Params.freeDiskMinimum = Params.freeListRequired = bytes;
    if (index == 1) Params.freeDiskMargin = bytes;
    if (index == 2) Params.freeListRequired = bytes;
  }
}

void ReadSwap(const ParameterLine& p) {
  Params.swapping = !(Contains(p.lower, "no") || Contains(p.lower, "off"));
  int kinds = 0;
  if (Contains(p.lower, "ems")) kinds += 2;
  if (Contains(p.lower, "xms")) kinds += 1;
  if (Contains(p.lower, "ext")) kinds += 4;
  // A yes or on selects 255 even if kinds are named; "ems,xms" gives 2 + 1 = 3.
  Params.swapKinds = p.Flag() ? 255 : kinds;
}

// "required" and "optional" combine; "all" means every declared field.
void ReadEditFields(const ParameterLine& p) {
  int mode = 0;
  if (Contains(p.lower, "required")) mode |= 1;
  if (Contains(p.lower, "optional")) mode |= 2;
  if (Contains(p.lower, "all")) mode = 4;
  // Several lines add up: required, then optional, gives 1 | 2 = 3, and 4 once set stays.
  Params.editFieldMode =
      (mode == 4 || Params.editFieldMode == 4) ? 4 : (Params.editFieldMode | mode);
}

// The names are resolved to field numbers once the first pass is over.
void ReadOverview(const ParameterLine& p) {
  std::string rest;
  // valueStart is 1-based. The whole rest is taken instead of p.value, which would end early at a
  // brace or "=" between names.
  if (p.valueStart != 0) rest = p.lower.substr(p.valueStart - 1);
  // A later overview line replaces the names of an earlier one.
  Params.overviewNameCount = 0;
  int position = 1;
  while (position != 0 && Params.overviewNameCount < 3) {
    const std::string name = NextToken(rest, ",={}", position);
    if (!name.empty()) Params.overviewNames[Params.overviewNameCount++] = name;
  }
}

void ReadAuxNames(const ParameterLine& p) {
  int position = 1;
  Params.auxName1 = NextToken(p.rawValue, ",", position);
  // With a single name the second becomes empty, even if an earlier line had set it.
  Params.auxName2 = position == 0 ? "" : NextToken(p.rawValue, ",", position);
}

void ReadDumpFile(const ParameterLine& p, ConfigReporter& reporter) {
  // A rejected name leaves the setting as it was.
  if (IsLegalFileName(p.rawValue)) Params.dumpFile = p.rawValue;
  else reporter.Error(" DumpFile: \"" + p.rawValue + "\" is not a valid file name! ");
}

// Applies one line to Params; an unknown keyword is ignored without a message. The context's flags
// make it skip the aux and dump file settings that the command line takes over.
void Interpret(const ParameterLine& p, ParameterContext& context) {
  const std::string& k = p.keyword;
  if (k == "version") {
    // Any other version ends the load; the loader later uses versionSeen to detect a file without
    // this line.
    if (p.value != "1.3b") FatalConfigError("Incorrect configuration file version!");
    context.versionSeen = true;
  } else if (k == "citeformat") {
    Params.citeFormat = p.text;
  } else if (k == "checkduplicate") {
    Params.checkDuplicate = p.Flag();
  } else if (k == "autocapitalize") {
    Params.autoCapitalize = p.Flag();
  } else if (k == "mouse") {
    ReadMouse(p);
  } else if (k == "alwaysreadfields") {
    Params.alwaysReadFields = p.Flag();
  } else if (k == "addmultiple") {
    Params.addMultiple = p.Flag();
  } else if (k == "stickylist") {
    Params.stickyList = p.Flag();
  } else if (k == "alltypes") {
    Params.allTypes = p.Flag();
  } else if (k == "decodetex") {
    Params.decodeTex = p.Flag();
  } else if (k == "keeplayout") {
    Params.keepLayout = p.Flag();
  } else if (k == "fielddelimit") {
    Params.fieldDelimiterBraces = Contains(p.lower, "brace");
  } else if (k == "desqview") {
    if (!p.value.empty()) ReadMultitaskerSwitches(p);
  } else if (k == "defaultextention") {
    ReadDefaultExtension(p);
  } else if (k == "freediskrequired") {
    ReadFreeDiskRequired(p);
  } else if (k == "swap") {
    ReadSwap(p);
  } else if (k == "editfields") {
    ReadEditFields(p);
  } else if (Contains(k, "overview")) {
    ReadOverview(p);
  } else if (k == "auxnames") {
    if (!context.cmdGaveAuxOrReadOnly) ReadAuxNames(p);
  } else if (k == "swapdir") {
    // The list can come back empty when its elements are dropped; ReadParametersSection then puts
    // "." in its place.
    Params.swapDir = NormaliseDirList(p.rawValue, "SwapDir", context.reporter);
  } else if (k == "auxdir") {
    // The list name passed below matters: it contains "auxdir", which lets NormaliseDirList accept
    // the pseudo-directories.
    if (!context.cmdGaveAuxOrReadOnly && !p.value.empty())
      Params.auxDir = NormaliseDirList(p.rawValue, "AuxDir", context.reporter);
  } else if (k == "dumpfile") {
    if (!context.cmdGaveDumpFile) ReadDumpFile(p, context.reporter);
  } else if (k.rfind("texinput", 0) == 0) {
    Params.texInputs = NormaliseDirList(p.rawValue, "TexInputs", context.reporter);
  }
}

}  // namespace

void ReadParametersSection(LineSource& lines, ParameterContext& context) {
  // A second parameters section starts these two afresh, while the other settings keep their
  // values unless it names them.
  Params.auxDir.clear();
  Params.editFieldMode = 0;
  int depth = 1;
  std::string line;
  while (lines.Next(line)) {
    const std::string raw = RemoveBlanks(line);
    // Comment lines are counted too, so an unbalanced brace in one shifts the section's end.
    depth += BraceBalance(raw);
    if (!raw.empty() && IsLetter(raw[0])) Interpret(SplitLine(raw), context);
    // Tested after Interpret, so a setting on the same line as the closing brace still counts.
    if (lines.Exhausted() || depth < 1) break;
  }
  if (Params.swapDir.empty()) Params.swapDir = ".";
}

}  // namespace kiplex
