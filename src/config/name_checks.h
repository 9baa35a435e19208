// Interim legality tests for directory and file names used by the
// configuration reader, until the file-name layer provides its own.
#pragma once

#include <string_view>

namespace kiplex {

// Letters, digits and ! # $ % & ' ( ) - . : @ / _ { } ~ ` + (and bytes of
// UTF-8 sequences); the blank is not one of them.
inline bool ConfigFileNameChar(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  if (u >= 0x80) return true;
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'()-.:@/_{}~`+").find(c) != std::string_view::npos;
}

inline bool ConfigLegalDir(std::string_view path) {
  for (char c : path)
    if (!ConfigFileNameChar(c)) return false;
  return true;
}

inline bool ConfigLegalFileName(std::string_view name) {
  const size_t slash = name.rfind('/');
  const std::string_view dir = slash == std::string_view::npos ? "" : name.substr(0, slash + 1);
  std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
  if (!ConfigLegalDir(dir)) return false;
  const size_t dot = base.rfind('.');
  std::string_view stem = dot == std::string_view::npos ? base : base.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? "" : base.substr(dot + 1);
  if (stem.empty()) return false;
  for (char c : stem)
    if (!ConfigFileNameChar(c) || c == '/') return false;
  for (char c : ext)
    if (!ConfigFileNameChar(c) || c == '.' || c == '/') return false;
  return true;
}

}  // namespace kiplex
