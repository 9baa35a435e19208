#include "bib/balance.h"

#include <algorithm>
#include <vector>

#include "bib/line_text.h"
#include "text/text.h"

namespace kiplex {

namespace {

bool IsRaw(std::string_view value) { return !value.empty() && value[0] == '@'; }

// What a walk over the value found: the braces that close nothing, the
// braces that end a quoted group (raw values only), the openers left open
// (outermost first), and whether a lone backslash ends the value.
struct Walk {
  std::vector<size_t> strays;
  std::vector<size_t> quoteClosers;
  std::vector<size_t> open;
  std::vector<size_t> bareEnds;  // raw values: a "," or ")" outside groups, which ends a field
  bool loneBackslashAtEnd = false;
  bool hasQuote = false;
  bool quoteOutsideBraces = false;  // one that would end a value in double quotes

  bool Balanced() const { return strays.empty() && quoteClosers.empty() && open.empty(); }
};

Walk WalkPlain(std::string_view v, bool escapes) {
  Walk w;
  // Only these characters change the walk; the text between them is passed over.
  constexpr std::string_view kActs = "\\{}\"";
  for (size_t i = FindAny(v, kActs); i < v.size(); i = FindAny(v, kActs, i + 1)) {
    const char c = v[i];
    if (c == '\\' && escapes) {
      if (i + 1 == v.size()) w.loneBackslashAtEnd = true;
      ++i;
    } else if (c == '{') {
      w.open.push_back(i);
    } else if (c == '}') {
      if (w.open.empty()) w.strays.push_back(i);
      else w.open.pop_back();
    } else if (c == '"') {
      w.hasQuote = true;
      if (w.open.empty()) w.quoteOutsideBraces = true;
    }
  }
  return w;
}

// A raw value: text outside groups stands bare in the file; a group opens
// with "{" (closed by "}") or a double quote (closed by a double quote), and
// inside it only braces nest.
Walk WalkRaw(std::string_view v, bool escapes) {
  Walk w;
  char closer = 0;
  for (size_t i = 1; i < v.size(); ++i) {
    const char c = v[i];
    if (c == '\\' && escapes) {
      if (i + 1 == v.size()) w.loneBackslashAtEnd = true;
      ++i;
      continue;
    }
    if (w.open.empty()) {
      if (c == '{' || c == '"') {
        closer = c == '{' ? '}' : '"';
        w.open.push_back(i);
      } else if (c == '}') {
        w.strays.push_back(i);
      } else if (c == ',' || c == ')') {
        w.bareEnds.push_back(i);
      }
    } else if (c == '{') {
      w.open.push_back(i);
    } else if (w.open.size() == 1 && c == closer) {
      w.open.pop_back();
    } else if (c == '}') {
      if (w.open.size() == 1) w.quoteClosers.push_back(i);
      w.open.pop_back();
    }
  }
  return w;
}

// `escapes`: a backslash hides the character after it, as this program
// reads values; without, every brace and quote counts, as BibTeX reads them.
Walk WalkValue(std::string_view v, bool raw, bool escapes = true) {
  return raw ? WalkRaw(v, escapes) : WalkPlain(v, escapes);
}

// Both readings agree that the value is balanced.
bool BothBalanced(std::string_view v, bool raw) {
  return WalkValue(v, raw).Balanced() && WalkValue(v, raw, false).Balanced();
}

// The characters of a raw value that would end its field where they stand
// bare, in either reading (sorted, each once).
std::vector<size_t> BareEnds(std::string_view v) {
  std::vector<size_t> at = WalkRaw(v, true).bareEnds;
  const std::vector<size_t> bibtex = WalkRaw(v, false).bareEnds;
  at.insert(at.end(), bibtex.begin(), bibtex.end());
  std::sort(at.begin(), at.end());
  at.erase(std::unique(at.begin(), at.end()), at.end());
  return at;
}

// Balanced in both readings, and for a raw value nothing bare that ends its
// field.
bool Settled(std::string_view v, bool raw) {
  return BothBalanced(v, raw) && (!raw || BareEnds(v).empty());
}

// The braces that a backslash hides from this program (BibTeX counts them).
std::vector<size_t> EscapedBraces(std::string_view v) {
  std::vector<size_t> at;
  for (size_t i = 0; i + 1 < v.size(); ++i)
    if (v[i] == '\\') {
      if (v[i + 1] == '{' || v[i + 1] == '}') at.push_back(i + 1);
      ++i;
    }
  return at;
}

// Deletes the marked bytes and turns the quote closers into double quotes.
std::string Rebuild(const std::string& v, const std::vector<size_t>& deleted,
                    const std::vector<size_t>& quoteClosers) {
  std::vector<char> action(v.size(), 0);
  for (size_t i : deleted) action[i] = 'd';
  for (size_t i : quoteClosers) action[i] = 'q';
  std::string out;
  out.reserve(v.size());
  for (size_t i = 0; i < v.size(); ++i) {
    if (action[i] == 'd') continue;
    out += action[i] == 'q' ? '"' : v[i];
  }
  return out;
}

// Closing at the end: one "}" a level, the outermost group of a raw value
// with its own closer.
std::string Closers(const std::string& v, const Walk& w, bool raw) {
  std::string s(w.open.size(), '}');
  if (raw && !w.open.empty() && v[w.open.front()] == '"') s.back() = '"';
  return s;
}

// Deletes what cannot be matched until nothing is left unbalanced; every
// round deletes at least one brace or settles the quote closers, so the
// value only shrinks.
void RepairByDeleting(std::string& value, bool raw) {
  for (Walk w = WalkValue(value, raw); !w.Balanced(); w = WalkValue(value, raw)) {
    std::vector<size_t> deleted = w.strays;
    deleted.insert(deleted.end(), w.open.begin(), w.open.end());
    value = Rebuild(value, deleted, w.quoteClosers);
  }
}

void RepairEscaped(std::string& value, size_t limit, bool longForm, bool raw) {
  const Walk w = WalkValue(value, raw);
  if (w.Balanced()) return;
  const bool prefix = !longForm && !raw;
  std::string grown = Rebuild(value, prefix ? std::vector<size_t>{} : w.strays, w.quoteClosers);
  const std::string closers = Closers(value, w, raw);
  if (!closers.empty() && w.loneBackslashAtEnd) grown += '\\';
  grown += closers;
  if (prefix) grown.insert(0, w.strays.size(), '{');

  const size_t before = static_cast<size_t>(TextWidth(value));
  const size_t after = static_cast<size_t>(TextWidth(grown));
  if (after <= before || limit == std::string::npos || after <= limit) value = grown;
  // Deleting a leading brace may uncover an "@" and make a value told by
  // its mark raw: whatever is still unbalanced then goes as well.
  RepairByDeleting(value, raw);
}

// Text that this program reads as balanced but BibTeX does not, because of
// \{ or \}: an escaped "{" that BibTeX finds unclosed gets a "\}" at the
// end (within the limit), an escaped "}" that closes nothing for BibTeX
// goes with its backslash. Should that not settle it, every escaped brace
// goes, after which both readings count alike and the usual repair holds.
void RepairForBibtex(std::string& value, size_t limit, bool longForm, bool raw) {
  if (BothBalanced(value, raw)) return;
  const std::vector<size_t> escaped = EscapedBraces(value);
  const auto isEscaped = [&](size_t i) {
    return std::find(escaped.begin(), escaped.end(), i) != escaped.end();
  };
  const Walk w = WalkValue(value, raw, false);
  std::vector<size_t> deleted;
  std::string closers;
  for (size_t i : w.strays)
    if (isEscaped(i)) deleted.insert(deleted.end(), {i - 1, i});
  for (size_t i : w.open)
    if (isEscaped(i)) closers += "\\}";
  std::string tried = Rebuild(value, deleted, {});
  if (limit == std::string::npos || static_cast<size_t>(TextWidth(tried + closers)) <= limit)
    tried += closers;
  if (BothBalanced(tried, raw)) {
    value = tried;
    return;
  }
  deleted.clear();
  for (size_t i : escaped) deleted.insert(deleted.end(), {i - 1, i});
  value = Rebuild(value, deleted, {});
  RepairEscaped(value, limit, longForm, raw);
  // What is left (a raw value's \" that BibTeX takes as a closing quote)
  // is deleted, in both readings, until they agree; each round deletes.
  while (!BothBalanced(value, raw)) {
    std::vector<size_t> gone;
    for (const Walk& left : {WalkValue(value, raw), WalkValue(value, raw, false)}) {
      gone.insert(gone.end(), left.strays.begin(), left.strays.end());
      gone.insert(gone.end(), left.open.begin(), left.open.end());
      gone.insert(gone.end(), left.quoteClosers.begin(), left.quoteClosers.end());
    }
    if (gone.empty()) break;
    value = Rebuild(value, gone, {});
  }
}

// A raw value whose groups a repair took away may show a "," or ")" bare,
// which would end its field: each goes in a group of its own, with the
// backslashes in front of it (so that none escapes the group's "{"). Where
// that would pass the limit, they are deleted instead.
void GroupBareEnds(std::string& value, size_t limit) {
  const std::vector<size_t> ends = BareEnds(value);
  if (ends.empty()) return;
  std::string grouped = value;
  for (auto it = ends.rbegin(); it != ends.rend(); ++it) {
    size_t from = *it;
    while (from > 1 && grouped[from - 1] == '\\') --from;
    grouped.insert(*it + 1, 1, '}');
    grouped.insert(from, 1, '{');
  }
  if (limit == std::string::npos || static_cast<size_t>(TextWidth(grouped)) <= limit)
    value = grouped;
  else value = Rebuild(value, ends, {});
}

void Repair(std::string& value, size_t limit, bool longForm, bool raw) {
  RepairEscaped(value, limit, longForm, raw);
  RepairForBibtex(value, limit, longForm, raw);
  if (raw) GroupBareEnds(value, limit);
}

// The kind is told by the raw mark, which a repair may uncover or delete:
// the repair runs again until the kind stays; should it not settle, every
// brace and double quote goes, which leaves nothing to count.
void Repair(std::string& value, size_t limit, bool longForm) {
  for (int round = 0; round < 4; ++round) {
    const bool raw = IsRaw(value);
    Repair(value, limit, longForm, raw);
    if (IsRaw(value)) RepairByDeleting(value, true);
    if (IsRaw(value) == raw && Settled(value, raw)) return;
  }
  value.erase(std::remove_if(value.begin(), value.end(),
                             [](char c) { return c == '{' || c == '}' || c == '"'; }),
              value.end());
  if (IsRaw(value)) GroupBareEnds(value, limit);
}

}  // namespace

BalanceCheck IsBalanced(std::string_view value) { return IsBalanced(value, IsRaw(value)); }

BalanceCheck IsBalanced(std::string_view value, bool raw) {
  const Walk w = WalkValue(value, raw);
  const Walk bibtex = WalkValue(value, raw, false);
  BalanceCheck check;
  check.balanced = w.Balanced() && bibtex.Balanced() &&
                   (!raw || (w.bareEnds.empty() && bibtex.bareEnds.empty()));
  // BibTeX ends a quoted value at a \" outside braces as well: such a
  // value goes in braces.
  check.hasQuote = !raw && (w.hasQuote || bibtex.quoteOutsideBraces);
  return check;
}

void RepairBalance(std::string& value, size_t limit) { Repair(value, limit, false); }
void RepairLongBalance(std::string& value, size_t limit) { Repair(value, limit, true); }

void RepairForWriting(std::string& value, bool raw) {
  Repair(value, std::string::npos, TextWidth(value) > kShortValueWidth, raw);
}

}  // namespace kiplex
