#include "core/validate_command.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "bib/line_text.h"
#include "host/clock.h"
#include "lists/listed_entry.h"
#include "store/navigation.h"
#include "store/store.h"
#include "store/validate.h"
#include "text/text.h"
#include "tui/colours.h"
#include "tui/pick_list.h"
#include "tui/screen.h"
#include "tui/widgets.h"

namespace kiplex {

namespace {

// Lines of the list a page: one column, as many rows as the screen holds.
constexpr int kPageLines = 20;
constexpr int kLineWidth = 74;
constexpr int kKeyWidth = 20;
// A pass that takes longer than this shows how far it has come.
constexpr int64_t kProgressAfterMs = 500;

// The files of the database, in the order they are read.
std::vector<std::string> DatabaseFiles(const Store& store) {
  std::vector<std::string> paths;
  if (!store.files.link) return {store.files.currentName};
  for (int k = 1; k <= store.files.linkCount; ++k)
    paths.push_back(store.files.slot[store.files.linkOrder[k]].name);
  return paths;
}

// The box that tells how far the pass has come, opened once it has run for
// half a second.
class ProgressBox {
 public:
  ProgressBox() : start_(TheClock().NowMs()) {}
  ~ProgressBox() {
    if (open_) CloseWindow();
  }
  void Show(int64_t done, int64_t total) {
    if (!open_ && TheClock().NowMs() - start_ < kProgressAfterMs) return;
    if (!open_) {
      OpenWindow({11, 25, 3, 30}, ShadowedBox(Colour(kMessage1)));
      open_ = true;
    }
    const int64_t percent = total > 0 ? std::min<int64_t>(done * 100 / total, 100) : 0;
    WriteInWindow(1, 2, " Validating: " + std::to_string(percent) + "% ");
    FlushScreen();
  }

 private:
  int64_t start_;
  bool open_ = false;
};

std::string LineOf(const Problem& p) {
  std::string key = p.key.empty() ? kUnNamedLabel : p.key;
  if (TextWidth(key) > kKeyWidth) key = CutText(key, kKeyWidth);
  key += std::string(static_cast<size_t>(std::max(kKeyWidth - TextWidth(key), 0)), ' ');
  return key + "  " + p.text;
}

// The entry of a line becomes current: with the pattern on, the pattern is
// switched off, so that any entry can be shown.
void ShowEntryOf(Store& store, Entry& entry, Pattern& pattern, const Problem& p) {
  pattern.on = false;
  ListedEntry place;
  place.matchNumber = place.entryNumber = p.entryNumber;
  place.headerLine = p.headerLine;
  place.headerAt = p.headerAt;
  place.linkPosition = p.linkPosition;
  JumpToListed(store, entry, place, pattern);
}

}  // namespace

std::string UndeclaredItemsMessage(const Store& store) {
  const std::map<std::string, int32_t> tally = UndeclaredItems(DatabaseFiles(store));
  if (tally.empty()) return "";
  std::vector<std::pair<int32_t, std::string>> byCount;
  int64_t total = 0;
  for (const auto& [type, n] : tally) {
    byCount.push_back({-n, type});
    total += n;
  }
  std::sort(byCount.begin(), byCount.end());
  std::string message =
      total == 1 ? " One item of a type not in the configuration ("
                 : " " + std::to_string(total) + " items of types not in the configuration (";
  // The types, as many as the box holds.
  constexpr size_t kMessageWidth = 74;
  for (size_t k = 0; k < byCount.size(); ++k) {
    const std::string part =
        (k ? ", " : "") + byCount[k].second + " " + std::to_string(-byCount[k].first);
    const bool last = k + 1 == byCount.size();
    if (message.size() + part.size() + (last ? 3 : 8) > kMessageWidth) {
      message += k ? ", ..." : "...";
      break;
    }
    message += part;
  }
  return message + "). ";
}

void ValidateCommand(Store& store, Entry& entry, Pattern& pattern) {
  Validation found;
  {
    ProgressBox box;
    found = ValidateFiles(DatabaseFiles(store),
                          [&box](int64_t done, int64_t total) { box.Show(done, total); });
  }
  if (found.problems.empty()) {
    ShowMessage(" No problems found in " + EntryCount(found.entries) + ". ");
    return;
  }
  const int32_t count = static_cast<int32_t>(found.problems.size());
  int32_t first = 0;
  for (;;) {
    const int32_t last = std::min(first + kPageLines, count);
    std::vector<std::string> lines;
    for (int32_t k = first; k < last; ++k) lines.push_back(LineOf(found.problems[k]));
    PickSelection selection{};
    int chosen = 0;
    PickList(lines, 1, kLineWidth, selection, chosen, true, last < count, first + 1, last);
    if (chosen == 1 && selection[0] == kPickPreviousPage) {
      first = std::max(first - kPageLines, 0);
    } else if (chosen == 1 && selection[0] == kPickNextPage) {
      first = last;
    } else if (chosen == 1) {
      const Problem& p = found.problems[first + selection[0] - 1];
      if (p.entryNumber == 0) {
        ShowMessage(" Items of types not in the configuration are shown with alltypes = yes. ");
        continue;
      }
      ShowEntryOf(store, entry, pattern, p);
      return;
    } else {
      return;
    }
  }
}

}  // namespace kiplex
