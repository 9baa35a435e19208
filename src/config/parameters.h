// The program's settings, read from the configuration's parameters section
// and changed at run time by the Options dialog. One instance, `Params`.
#pragma once

#include <cstdint>
#include <string>

namespace kiplex {

struct Parameters {
  bool checkDuplicate = true;     // CheckDuplicate
  bool autoCapitalize = true;     // AutoCapitalize
  bool mouse = true;              // mouse use
  bool mouseCursorGiven = false;  // mouse hmousecursor given
  int mouseCursorFirst = 0, mouseCursorLast = 0;
  bool alwaysReadFields = false;     // AlwaysReadFields
  bool addMultiple = true;           // AddMultiple
  bool stickyList = false;           // StickyList
  bool allTypes = false;             // alltypes: every item but @string, @preamble, @comment is an entry
  bool decodeTex = false;            // DecodeTex: LaTeX shown decoded
  bool fieldDelimiterBraces = true;  // FieldDelimiter: braces (on) or double quotes (off)
  bool keepLayout = false;           // KeepLayout: a save keeps each entry's own layout
  bool mtNoMouse = false, mtNoEms = false, mtNoXms = false;  // desqview switches
  bool shellAllowed = true;  // cleared by the desqview switch "noshell"
  int mtCursorFirst = -1, mtCursorLast = -1;
  std::string defaultExtension = ".bib";  // defaultextention
  int32_t freeDiskMinimum = 20480;        // FreeDiskRequired minimum
  int32_t freeDiskMargin = 4096;          // FreeDiskRequired margin over the file size
  int32_t freeListRequired = 20480;       // FreeListRequired
  bool swapping = true;                   // the configuration's swap switch
  bool swapOption = true;                 // the Options dialog's swap switch; starts as swapping
  int swapKinds = 255;
  int editFieldMode = 0;  // 0..4
  int overviewFields[3] = {0, 0, 0};
  int overviewCount = 0;
  std::string overviewNames[3];  // as written, resolved after the first pass
  int overviewNameCount = 0;
  std::string auxName1, auxName2;  // AuxName1, AuxName2
  std::string swapDir = ".";       // SwapDir (DirList)
  std::string auxDir;              // AuxDir (DirList)
  std::string dumpFile;            // DumpFile
  std::string texInputs = ".";     // TexInputs (DirList)
  // citeformat: what Key to clipboard puts on the clipboard, "%k" standing
  // for the key; empty: the key alone.
  std::string citeFormat;
};

extern Parameters Params;

}  // namespace kiplex
