#include "dump/dump_command.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bib/line_text.h"
#include "config/parameters.h"
#include "dialogs/find_file.h"
#include "dump/dump_file.h"
#include "dump/dump_formats.h"
#include "dump/dump_output.h"
#include "dump/text_between.h"
#include "files/filenames.h"
#include "files/io_error.h"
#include "host/clock.h"
#include "host/raw_file.h"
#include "store/bib_reader.h"
#include "store/navigation.h"
#include "store/parser.h"
#include "store/scanner.h"
#include "store/store.h"
#include "store/writer.h"
#include "text/text.h"
#include "tui/colours.h"
#include "tui/input.h"
#include "tui/line_editor.h"
#include "tui/screen.h"

namespace kiplex {

namespace {

// The values are item positions in the pull-down menu, counted from 1 and compared with
// menu.selected, so the two must keep the same order.
enum DumpItem { kCurrent = 1, kAll, kRange, kOrderFile, kFormat, kMode, kQuit };

// The place in the database before the command, brought back after it.
struct Place {
  int32_t matchNumber, entryNumber;
};

// The count of written entries in its box, which has room for every digit
// a count can have.
class Counter {
 public:
  // The count drawn at every `drawEvery`-th entry (see Add).
  explicit Counter(int32_t drawEvery = 1) : drawEvery_(drawEvery) {
    OpenWindow({10, 25, 3, 31}, ShadowedBox(Colour(kMessage1)));
    WriteStr(11, 27, "Written 0 entries", Colour(kMessage1));
  }
  ~Counter() { CloseWindow(); }
  // Nothing shows the screen while a dump of all entries writes them, so
  // there the count is drawn only now and then, and whenever a box is to
  // come up over it.
  void Add() {
    if (++count % drawEvery_ == 0) Draw();
  }
  void Draw() {
    // Blanks cover the end of a longer count shown before ("0 entries").
    WriteStr(11, 35, EntryCount(count) + "  ", Colour(kMessage1));
  }
  int32_t count = 0;

 private:
  const int32_t drawEvery_;
};

// One dump into the prepared file, with the free space it may still use.
struct Dump {
  DumpSettings& settings;
  StoreReporter& reporter;
  WriterBuffers& buffers;  // the store's
  DumpOutput out;
  int64_t free = 0;
  Counter* counter = nullptr;  // drawn before a box comes up over it

  // The free space on the dump file's drive, less what is still to be written.
  void MeasureFree() { free = FreeSpace(DumpFileName()) - out.Pending(); }
  // Stops with a message when the free space has fallen below the margin.
  bool Room(const char* refusal = " Insufficient disk space! ") {
    if (free >= Params.freeDiskMargin) return true;
    if (counter) counter->Draw();
    ShowError(refusal);
    return false;
  }
  // Whole entries keep their own bytes with keeplayout = yes.
  bool AsRead(int mode) const {
    return Params.keepLayout && mode == kWriteBibTeX && settings.fields.IsAll();
  }
  // Writes the entry (its label alone when `labelsOnly`); false when the
  // file could not take it.
  bool Write(const Entry& entry, bool labelsOnly, WriteMode mode) {
    int32_t chars = 0;
    if (labelsOnly) {
      out.WriteLine(entry.label);
      chars = static_cast<int32_t>(entry.label.size()) + 2;
    } else if (!(AsRead(mode) && WriteEntryAsRead(out, entry, chars))) {
      WriteEntry(buffers, out, entry, settings.fields, mode, chars, reporter);
    }
    free -= chars;
    return out.Error() == 0;
  }
  // Puts the dump in place, or tells why the dump file is left as it was.
  // A dump that wrote no entry leaves an existing file untouched.
  bool Complete(bool anyEntry) {
    // A dump file that could not even be begun says why.
    if (!anyEntry && out.Error() == 0) {
      out.Abandon();
      settings.fileOpen = false;
      return true;
    }
    const int err = out.Finish();
    if (err == 0) return true;
    settings.fileOpen = false;
    if (!out.RecoveryFile().empty())
      ShowError(" Can't write to the dump file: " + ErrorText(err) + " - its new contents are in " +
                out.RecoveryFile() + "! ");
    else
      ShowError(" Can't write to the dump file: " + ErrorText(err) + " - it is left as it was! ");
    return false;
  }
};

WriteMode Mode(const DumpSettings& settings) {
  return settings.sortMode ? kWriteValues : kWriteBibTeX;
}

// The lines of the bibliography file before its first entry, copied into a
// dump file that is still empty.
void CopyLinesBeforeFirstEntry(Store& store, Entry& entry, Pattern& pattern, DumpOutput& out) {
  // The pattern is switched off so that entry 1 is the first in the file and not the first match.
  // The entry is left moved, so callers must reposition it.
  const bool wasOn = pattern.on;
  pattern.on = false;
  Rewind(store, entry);
  bool ok = true;
  GotoEntry(store, entry, 1, false, "", pattern, ok);
  pattern.on = wasOn;
  if (!ok || entry.matchNumber == 0 || entry.headerLine <= 1) return;
  BibReader reader;
  if (const int err = reader.Open(store.files.currentName)) RuntimeError(err);
  std::string_view line;
  for (int32_t n = 1; n < entry.headerLine && reader.NextLine(line); ++n) out.WriteLine(line);
}

void DumpCurrent(Store& store, Entry& entry, DumpSettings& settings, StoreReporter& reporter) {
  if (entry.matchNumber == 0) {
    ShowError(" Current entry is empty! ");
    return;
  }
  Dump dump{settings, reporter, store.writeBuffers, {}, 0, nullptr};
  if (!PrepareDumpFile(store, settings, dump.out)) return;
  dump.MeasureFree();
  if (!dump.Room(" Insufficient free disk space! ")) {
    dump.Complete(false);
    return;
  }
  dump.Write(entry, false, Mode(settings));
  if (dump.Complete(true))
    ShowMessage(" Dumped entry " + entry.label + " to " + Params.dumpFile + " ");
}

// How often a dump of a range draws its count.
constexpr int32_t kDrawEvery = 256;

void DumpRange(Store& store, Entry& entry, Pattern& pattern, DumpSettings& settings,
               StoreReporter& reporter, int32_t from, int32_t to) {
  const Place before{entry.matchNumber, entry.entryNumber};
  Dump dump{settings, reporter, store.writeBuffers, {}, 0, nullptr};
  if (!PrepareDumpFile(store, settings, dump.out)) return;
  const bool labelsOnly = settings.LabelsOnly();
  const bool whole = !labelsOnly && !settings.sortMode && dump.out.Size() == 0;
  if (whole) CopyLinesBeforeFirstEntry(store, entry, pattern, dump.out);
  // A whole dump of all entries carries the text between and behind them
  // too, as it does the lines in front of the first.
  std::optional<TextBehindEntries> behind;
  if (whole && from == 1 && to == 0) behind.emplace(store.files.currentName);
  size_t copiedTo = 0;  // the text behind the entries before this one is copied
  std::vector<std::string> lines;
  const auto copyBehind = [&](size_t upTo) {
    for (; behind && copiedTo < upTo && behind->Take(copiedTo, lines); ++copiedTo)
      for (const std::string& line : lines) dump.out.WriteLine(line);
  };
  // Entries written as read need only their bytes, not their fields (when
  // the pass reads no fields of its own); the current entry is read in full
  // again after the dump.
  const bool bytesOnly = !labelsOnly && dump.AsRead(Mode(settings)) && !pattern.on &&
                         !Params.alwaysReadFields;
  dump.MeasureFree();
  Rewind(store, entry);
  int32_t count = 0;
  {
    Counter counter(kDrawEvery);
    dump.counter = &counter;
    for (int32_t previous = 0; dump.out.Error() == 0;) {
      bool ok = true;
      // Entries taken as bytes are read from their headers by ReadEntryBytes.
      if (bytesOnly) AdvanceToMatch(store, ok, store.reachedLine, pattern, entry);
      else GotoEntry(store, entry, entry.matchNumber + 1, !labelsOnly, "", pattern, ok);
      if (!ok || entry.matchNumber <= previous) break;  // no more, or wrapped around
      const int32_t d = previous = entry.matchNumber;
      if (d < from) continue;
      if (to >= 1 && d > to) break;
      if (bytesOnly) ReadEntryBytes(store, entry);
      copyBehind(static_cast<size_t>(entry.entryNumber) - 1);
      if (!dump.Room() || !dump.Write(entry, labelsOnly, Mode(settings))) break;
      counter.Add();
      if (d == to) break;
    }
    count = counter.count;
    dump.counter = nullptr;
  }
  if (count > 0 && dump.out.Error() == 0) copyBehind(SIZE_MAX);
  if (dump.Complete(count > 0))
    ShowMessage(" Dumped " + EntryCount(count) + " to " + Params.dumpFile + " ");
  if (bytesOnly && entry.matchNumber == before.matchNumber) Rewind(store, entry);
  RestorePosition(store, entry, pattern, before.matchNumber, before.entryNumber);
}

void AskNumber(const std::string& prompt, std::string& answer, int row, int col) {
  // From and To are asked in the same cells, so the earlier prompt and answer are wiped first.
  FillRect(row, col, 1, 18, U' ', Colour(kDialog1));
  LineEditor(prompt, answer, row, col, kEntryNumberDigits, 18, ForbidAllBut("0123456789"));
}

void DumpRangeAsked(Store& store, Entry& entry, Pattern& pattern, DumpSettings& settings,
                    StoreReporter& reporter, int col) {
  std::string fromText, toText;
  OpenWindow({11, col, 3, 20}, ShadowedBox(Colour(kDialog1)));
  AskNumber(" From: ", fromText, 12, col + 1);
  AskNumber(" To: ", toText, 12, col + 1);
  CloseWindow();
  const int32_t from = fromText.empty() ? 1 : EntryNumberOf(fromText);
  const int32_t to = toText.empty() ? 0 : EntryNumberOf(toText);
  if ((to == 0 && from > 0) || to >= from)
    DumpRange(store, entry, pattern, settings, reporter, from, to);
}

// The refusal of a resolved order-file name; "" when it may be read.
std::string OrderFileRefusal(const Store& store, const std::string& name) {
  const FileCheck check = CheckFile(name, false);
  if (check == FileCheck::kNotRegular) return FileCheckText(check, name);
  if (check != FileCheck::kOk) return " Can't read file " + name + "! ";
  if (!Params.dumpFile.empty() && SameName(name, DumpFileName()))
    return " Order file and dump file are the same! ";
  if (IsBibFile(store, name))
    return store.files.link ? " Order file and one of the Bib files are the same! "
                            : " Order file and Bib file are the same! ";
  return "";
}

// The order file's name, resolved and accepted; "" when none is given.
std::string AskOrderFile(const Store& store) {
  for (;;) {
    OpenWindow({10, 10, 3, 60}, ShadowedBox(Colour(kDialog1)).Growing());
    std::string name;
    LineEditor(" Order File ", name, 11, 11, 128, 58, ForbidAllBut(FileNameChars() + "*?"));
    CloseWindow();
    if (name.empty()) return "";
    name = ResolveFileName(name, Params.defaultExtension);
    if (name.empty()) continue;
    const std::string refusal = OrderFileRefusal(store, name);
    if (refusal.empty()) return name;
    ShowError(refusal);
  }
}

// The label an order-file line names: the text after its last ";" (or the
// whole line), blanks around it dropped, in lower case.
std::string KeyOfLine(std::string_view line) {
  // In "Book; 1984; TeX84 " the text after the last semicolon is " TeX84 ", which becomes "tex84".
  // A line ending in a semicolon gives an empty key, which the caller skips.
  const size_t semicolon = line.rfind(';');
  if (semicolon != std::string_view::npos) line.remove_prefix(semicolon + 1);
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  std::string key;
  for (char c : line) key += LowerAscii(c);
  return key;
}

// The key in a header line (between its first "{" or "(" and the first
// comma), blanks dropped, in lower case; "" when the line has none.
std::string KeyOfHeader(const std::string& header) {
  const size_t open = header.find_first_of("{(");
  if (open == std::string::npos) return "";
  std::string key;
  for (size_t i = open + 1; i < header.size() && header[i] != ','; ++i)
    if (header[i] != ' ' && header[i] != '\t') key += LowerAscii(header[i]);
  return key;
}

// The keys of the order file's lines in their order (empty ones left out).
std::vector<std::string> OrderKeys(const std::string& orderName) {
  BibReader order;
  if (const int err = order.Open(orderName)) RuntimeError(err);
  std::vector<std::string> keys;
  std::string_view line;
  while (order.NextLine(line)) {
    std::string key = KeyOfLine(line);
    if (!key.empty()) keys.push_back(std::move(key));
  }
  return keys;
}

// A dump that runs for more than half a second shows how far it is, and
// then Esc stops it between two entries.
class Progress {
 public:
  ~Progress() {
    if (shown_) CloseWindow();
  }
  // False when the user stopped the dump.
  bool Show(const std::string& text) {
    const int64_t now = TheClock().NowMs();
    if (now - (shown_ ? drawn_ : start_) < (shown_ ? kEveryMs : kAfterMs)) return true;
    drawn_ = now;
    if (!shown_) {
      OpenWindow({14, 17, 3, 46}, ShadowedBox(Colour(kMessage1)));
      shown_ = true;
    }
    FillRect(15, 18, 1, 44, U' ', Colour(kMessage1));
    WriteStr(15, 19, CutText(text + " - Esc stops", 42), Colour(kMessage1));
    while (KeyPressed())
      if (ReadKey() == kKeyEsc) return false;
    return true;
  }

 private:
  static constexpr int64_t kAfterMs = 500, kEveryMs = 100;  // shown after, then drawn every
  const int64_t start_ = TheClock().NowMs();
  int64_t drawn_ = 0;
  bool shown_ = false;
};

// Where each wanted key's entry is: its entry number, found in one pass over
// the bibliography (the first entry of a key counts). False when stopped.
bool FindPlaces(Store& store, Entry& entry, const Pattern& pattern,
                std::unordered_map<std::string, int32_t>& places, Progress& progress) {
  size_t found = 0;
  const std::string total = std::to_string(places.size());
  Rewind(store, entry);
  bool ok = true;
  while (found < places.size()) {
    const int32_t before = entry.entryNumber;
    AdvanceToMatch(store, ok, store.reachedLine, pattern, entry);
    if (!ok || entry.entryNumber != before + 1) break;  // the end, wrapped around
    const auto place = places.find(KeyOfHeader(store.reachedLine));
    if (place != places.end() && place->second == 0) {
      place->second = entry.entryNumber;
      ++found;
    }
    // Passing an entry costs little: the time is looked at now and then.
    if (entry.entryNumber % 64 == 0 &&
        !progress.Show("Found " + std::to_string(found) + " of " + total + " entries"))
      return false;
  }
  return true;
}

// The order file is read first and the bibliography once, from its keys to
// the places of their entries; then the entries are written in the order
// file's order, each reached from the entry index's nearest checkpoint.
void DumpByOrderFile(Store& store, Entry& entry, Pattern& pattern, DumpSettings& settings,
                     StoreReporter& reporter) {
  const bool labelsOnly = settings.LabelsOnly();
  if (labelsOnly && AskTwo(" Dump format is set to labels only. ", "", "Abort", "Continue")) return;
  const Place before{entry.matchNumber, entry.entryNumber};
  const bool wasOn = pattern.on;
  pattern.on = false;
  const std::string orderName = AskOrderFile(store);
  Dump dump{settings, reporter, store.writeBuffers, {}, 0, nullptr};
  if (!orderName.empty() && PrepareDumpFile(store, settings, dump.out)) {
    if (!labelsOnly && dump.out.Size() == 0)
      CopyLinesBeforeFirstEntry(store, entry, pattern, dump.out);
    dump.MeasureFree();
    const std::vector<std::string> keys = OrderKeys(orderName);
    std::unordered_map<std::string, int32_t> places;
    for (const std::string& key : keys) places.emplace(key, 0);
    int32_t count = 0;
    {
      Counter counter;
      Progress progress;
      if (FindPlaces(store, entry, pattern, places, progress)) {
        const std::string total = std::to_string(keys.size());
        for (size_t i = 0; i < keys.size() && dump.out.Error() == 0; ++i) {
          const int32_t number = places[keys[i]];
          if (number == 0) continue;
          bool ok = true;
          // The entry the pass ended on is there already, not yet read whole.
          if (entry.entryNumber == number) ParseEntry(store, entry, store.reachedLine, !labelsOnly);
          else GotoEntry(store, entry, number, !labelsOnly, "", pattern, ok);
          if (!ok || entry.entryNumber != number) continue;
          if (!dump.Room() || !dump.Write(entry, labelsOnly, kWriteBibTeX)) break;
          counter.Add();
          if (!progress.Show(std::to_string(i + 1) + " of " + total + " entries done")) break;
        }
      }
      count = counter.count;
    }
    if (dump.Complete(count > 0))
      ShowMessage(" Dumped " + EntryCount(count) + " to " + Params.dumpFile + " ");
  }
  pattern.on = wasOn;
  RestorePosition(store, entry, pattern, before.matchNumber, before.entryNumber);
}

}  // namespace

void DumpCommand(Store& store, Entry& entry, Pattern& pattern, DumpSettings& settings,
                 const DumpMenus& menus, StoreReporter& reporter) {
  MenuRecord& menu = menus.pullDown;
  const int col = menus.column;
  const Rect box{2, col, menu.count + 2, 20};
  OpenWindow(box, ShadowedBox(Colour(kMenu1)).WithFrame(FrameStyle::kSingle));
  for (;;) {
    VerticalMenu(menu, box);
    if (menu.selected == kFormat)
      ChooseDumpFormat(settings, menus.format, menus.formats, 6, col + 6);
    else if (menu.selected == kMode) ChooseDumpMode(settings, menus.mode, 8, col + 6);
    else break;
  }
  CloseWindow();
  switch (menu.selected) {
    case kCurrent: DumpCurrent(store, entry, settings, reporter); break;
    case kAll:
      if (AskYesNo(" Dump all entries to DumpFile ? "))
        DumpRange(store, entry, pattern, settings, reporter, 1, 0);
      break;
    case kRange: DumpRangeAsked(store, entry, pattern, settings, reporter, col); break;
    case kOrderFile: DumpByOrderFile(store, entry, pattern, settings, reporter); break;
    default: break;
  }
}

}  // namespace kiplex
