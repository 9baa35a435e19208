#include "bib/balance.h"

#include <vector>

#include "tui/text.h"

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
  bool loneBackslashAtEnd = false;
  bool hasQuote = false;

  bool Balanced() const { return strays.empty() && quoteClosers.empty() && open.empty(); }
};

Walk WalkPlain(std::string_view v) {
  Walk w;
  for (size_t i = 0; i < v.size(); ++i) {
    const char c = v[i];
    if (c == '\\') {
      if (i + 1 == v.size()) w.loneBackslashAtEnd = true;
      ++i;
    } else if (c == '{') {
      w.open.push_back(i);
    } else if (c == '}') {
      if (w.open.empty()) w.strays.push_back(i);
      else w.open.pop_back();
    } else if (c == '"') {
      w.hasQuote = true;
    }
  }
  return w;
}

// A raw value: text outside groups stands bare in the file; a group opens
// with "{" (closed by "}") or a double quote (closed by a double quote), and
// inside it only braces nest.
Walk WalkRaw(std::string_view v) {
  Walk w;
  char closer = 0;
  for (size_t i = 1; i < v.size(); ++i) {
    const char c = v[i];
    if (c == '\\') {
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

Walk WalkValue(std::string_view v, bool raw) { return raw ? WalkRaw(v) : WalkPlain(v); }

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

void Repair(std::string& value, size_t limit, bool longForm, bool raw) {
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

void Repair(std::string& value, size_t limit, bool longForm) {
  Repair(value, limit, longForm, IsRaw(value));
  if (IsRaw(value)) RepairByDeleting(value, true);
}

}  // namespace

BalanceCheck IsBalanced(std::string_view value) { return IsBalanced(value, IsRaw(value)); }

BalanceCheck IsBalanced(std::string_view value, bool raw) {
  const Walk w = WalkValue(value, raw);
  BalanceCheck check;
  check.balanced = w.Balanced();
  check.hasQuote = !raw && w.hasQuote;
  return check;
}

void RepairBalance(std::string& value, size_t limit) { Repair(value, limit, false); }
void RepairLongBalance(std::string& value, size_t limit) { Repair(value, limit, true); }

void RepairForWriting(std::string& value, bool raw) {
  Repair(value, std::string::npos, TextWidth(value) > kShortValueWidth, raw);
}

}  // namespace kiplex
