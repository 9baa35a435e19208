/*
 * Pairs the string capabilities of a terminfo entry with key codes. LoadedTerminfoKeys reads the
 * entry the library currently has loaded; TerminfoKeysOf loads a named one, lets the former read
 * it, and puts the previous one back. Both work through the library's global cur_term.
 */
#include "host/terminfo_keys.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

namespace kiplex {

namespace {

const struct {
  const char* name;
  TermKey key;
} kCapabilities[] = {
    {"kcuu1", TermKey::kUp},    {"kcud1", TermKey::kDown},    {"kcub1", TermKey::kLeft},
    {"kcuf1", TermKey::kRight}, {"khome", TermKey::kHome},    {"kend", TermKey::kEnd},
    {"kpp", TermKey::kPgUp},    {"knp", TermKey::kPgDn},      {"kich1", TermKey::kIns},
    {"kdch1", TermKey::kDel},   {"kcbt", TermKey::kShiftTab}, {"kent", TermKey::kKeypadEnter},
    {"kf1", TermKey::kF1},      {"kf2", TermKey::kF2},        {"kf3", TermKey::kF3},
    {"kf4", TermKey::kF4},      {"kf5", TermKey::kF5},        {"kf6", TermKey::kF6},
    {"kf7", TermKey::kF7},      {"kf8", TermKey::kF8},        {"kf9", TermKey::kF9},
    {"kf10", TermKey::kF10},    {"kf11", TermKey::kF11},      {"kf12", TermKey::kF12},
};

}  // namespace

std::vector<KeySequence> LoadedTerminfoKeys() {
  std::vector<KeySequence> keys;
  for (const auto& c : kCapabilities) {
    const char* s = tigetstr(c.name);
    // The library answers null for an absent capability and a pointer of -1 for a name that is no
    // string capability; neither may be dereferenced.
    if (s && s != reinterpret_cast<const char*>(-1) && *s) keys.push_back({s, c.key});
  }
  return keys;
}

bool TerminfoKeysOf(const std::string& term, std::vector<KeySequence>& keys) {
  TERMINAL* before = cur_term;
  int error = 0;
  if (setupterm(term.c_str(), STDERR_FILENO, &error) != OK) {
    set_curterm(before);
    return false;
  }
  keys = LoadedTerminfoKeys();
  // The keys hold their own copies of the strings, so the entry can be freed before the previous
  // one is current again.
  del_curterm(cur_term);
  set_curterm(before);
  return true;
}

}  // namespace kiplex
