/*
 * Turns byte strings into screen characters and back, and measures and cuts them by cell.
 * NextCodePoint reads one code point, falling back to a code page 437 glyph, and NextChar folds
 * the marks that follow into the same cell. DecodeText, TextWidth and BytesOfChars all step with
 * NextChar, so a decoded character, a counted cell and a cut position agree; CutText and FitText
 * rest on them. The lookup maps are built at first use and only read afterwards.
 */
#include "text/text.h"

#include <algorithm>
#include <unordered_map>

#include "host/char_width.h"

namespace kiplex {

namespace {

// Indexed by the byte itself; with 256 entries an unsigned char cannot reach outside the table.
const char32_t kCp437[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Length of the valid UTF-8 sequence at text[i] (2..4), or 0 when the byte
// does not start one.
size_t Utf8Length(std::string_view text, size_t i, char32_t* out) {
  const unsigned char b = static_cast<unsigned char>(text[i]);
  size_t len;
  char32_t cp;
  // Lead bytes 0xC0 and 0xC1 could only start overlong forms, and those above 0xF4 only values
  // past 0x10FFFF, so they fall through to 0.
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
    cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    cp = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    cp = b & 0x07;
  } else return 0;
  // Must come before the loop, which would otherwise read past the end on a sequence cut short.
  if (i + len > text.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    const unsigned char c = static_cast<unsigned char>(text[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    cp = (cp << 6) | (c & 0x3F);
  }
  // Refuses overlong forms (E0 80 80 has the right shape but gives 0), surrogates and values past
  // Unicode's end. Two-byte forms need no test, as lead 0xC2 already gives at least 0x80. `out` is
  // written only after this.
  if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  *out = cp;
  return len;
}

}  // namespace

// Needs i < text.size(). The result is at least 1, so a caller's loop moves on even over invalid
// bytes.
size_t NextCodePoint(std::string_view text, size_t i, char32_t* out) {
  const unsigned char b = static_cast<unsigned char>(text[i]);
  if (b < 0x80) {
    *out = (b < 0x20 || b == 0x7F) ? kCp437[b] : b;
    return 1;
  }
  // Only the first byte of a bad sequence is consumed, and the next call tries again right behind
  // it. A lone 0xE9 gives kCp437[0xE9], which is U+0398.
  if (size_t len = Utf8Length(text, i, out)) return len;
  *out = kCp437[b];
  return 1;
}

namespace {

struct Composition {
  char32_t base, mark, composed;
};
// The included rows must be sorted by base, then by mark, because Compose searches them by halves
// in that order.
const Composition kCompositions[] = {
#include "text/compose_table.inc"
};

}  // namespace

char32_t Compose(char32_t base, char32_t mark) {
  const Composition* end = std::end(kCompositions);
  const Composition* at =
      std::lower_bound(std::begin(kCompositions), end, Composition{base, mark, 0},
                       [](const Composition& a, const Composition& b) {
                         return a.base != b.base ? a.base < b.base : a.mark < b.mark;
                       });
  // The search gives the first row not below the pair, so a pair that is absent lands on another
  // row or on the end; hence the comparison.
  return at != end && at->base == base && at->mark == mark ? at->composed : 0;
}

char32_t BaseLetter(char32_t ch) {
  static const std::unordered_map<char32_t, char32_t> bases = [] {
    std::unordered_map<char32_t, char32_t> m;
    // If a composed character occurs twice, emplace keeps the base of its first row.
    for (const Composition& c : kCompositions) m.emplace(c.composed, c.base);
    return m;
  }();
  // Takes off one mark per turn until the character is no row's composed form. The table must hold
  // no cycle, or this would not end.
  for (auto it = bases.find(ch); it != bases.end(); it = bases.find(ch)) ch = it->second;
  return ch;
}

namespace {

// One screen cell at text[i]: a character with the combining marks that
// follow it, composed where Unicode has one character for them; what still
// does not fit one cell (a wide character, a mark left over) is the
// replacement character. Returns the bytes used.
size_t NextChar(std::string_view text, size_t i, char32_t* out) {
  size_t used = NextCodePoint(text, i, out);
  bool fits = CharWidth(*out) == 1;
  // Combining marks from U+0300 up have a lead byte above 0xC0, so plain ASCII ends the loop
  // without being decoded.
  while (i + used < text.size() && static_cast<unsigned char>(text[i + used]) >= 0xC0) {
    char32_t mark;
    const size_t len = NextCodePoint(text, i + used, &mark);
    if (mark < 0x300 || CharWidth(mark) != 0) break;
    used += len;
    // Composes onto the result so far, so several marks can go in one after another. A mark that
    // finds no partner makes the cell unfit, but the loop goes on so that later marks do not
    // become cells of their own.
    const char32_t composed = Compose(*out, mark);
    // The composed character must fit the one cell too: the screen keeps
    // only characters one cell wide, and the terminal does not measure them.
    if (composed) *out = composed, fits = fits && CharWidth(composed) == 1;
    else fits = false;
  }
  // The bytes of the marks stay counted in `used`, so the whole cluster becomes a single
  // replacement cell.
  if (!fits) *out = kReplacement;
  return used;
}

}  // namespace

char32_t Cp437(unsigned char code) { return kCp437[code]; }

int Cp437Code(char32_t ch) {
  static const std::unordered_map<char32_t, int> reverse = [] {
    std::unordered_map<char32_t, int> m;
    // Runs downward so that the lowest code wins where several share a glyph.
    for (int i = 255; i >= 0; --i) m[kCp437[i]] = i;
    // Code 0 shows a blank too and would have won; a blank must give 0x20.
    m[U' '] = 0x20;
    return m;
  }();
  auto it = reverse.find(ch);
  return it == reverse.end() ? -1 : it->second;
}

std::u32string DecodeText(std::string_view text) {
  std::u32string out;
  // Each character uses at least one byte, so the byte count is an upper bound.
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t ch;
    i += NextChar(text, i, &ch);
    out.push_back(ch);
  }
  return out;
}

// Expects a code point no higher than 0x10FFFF. U+00E9 takes the second branch: 0xC0 | 3 and 0x80
// | 0x29 give C3 A9.
std::string EncodeUtf8(char32_t ch) {
  std::string s;
  if (ch < 0x80) {
    s += static_cast<char>(ch);
  } else if (ch < 0x800) {
    s += static_cast<char>(0xC0 | (ch >> 6));
    s += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    s += static_cast<char>(0xE0 | (ch >> 12));
    s += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (ch >> 18));
    s += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (ch & 0x3F));
  }
  return s;
}

std::string EncodeUtf8(std::u32string_view text) {
  std::string s;
  for (char32_t ch : text) s += EncodeUtf8(ch);
  return s;
}

int TextWidth(std::string_view text) {
  int n = 0;
  for (size_t i = 0; i < text.size(); ++n) {
    char32_t ch;
    i += NextChar(text, i, &ch);
  }
  return n;
}

// Stops only between cells, so a cut never splits a UTF-8 sequence or parts a mark from its base.
// Zero or a negative count gives 0.
size_t BytesOfChars(std::string_view text, int chars) {
  size_t i = 0;
  for (int n = 0; n < chars && i < text.size(); ++n) {
    char32_t ch;
    i += NextChar(text, i, &ch);
  }
  return i;
}

std::string CutText(std::string_view text, int chars) {
  return std::string(text.substr(0, BytesOfChars(text, chars)));
}

std::string FitText(std::string_view text, int width) {
  std::string out = CutText(text, width);
  // Measures the cut text, not the original: "abc" at width 5 gets 2 blanks. The max keeps a
  // negative width from becoming a huge count in the cast.
  out.append(static_cast<size_t>(std::max(0, width - TextWidth(out))), ' ');
  return out;
}

}  // namespace kiplex
