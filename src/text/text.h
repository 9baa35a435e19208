// Text as the screen holds it: valid UTF-8 sequences are one character each,
// any other byte is its code page 437 glyph. A combining mark goes into the
// cell of the character before it, composed with it where Unicode has one
// character for both (for display only: the text keeps its bytes); what
// cannot be shown in one cell shows as kReplacement. Widths and cuts count
// cells.
#pragma once

#include <string>
#include <string_view>

namespace kiplex {

constexpr char32_t kReplacement = U'\uFFFD';

// The Unicode glyph of a code page 437 byte (control codes included).
char32_t Cp437(unsigned char code);
// The code page 437 byte showing this glyph, or -1 when it has none.
int Cp437Code(char32_t ch);

// One code point at text[i] (a control code or a byte that starts no valid
// UTF-8 sequence gives its code page 437 glyph); returns its byte length.
size_t NextCodePoint(std::string_view text, size_t i, char32_t* out);
// The one character that a base and a combining mark compose into, or 0.
char32_t Compose(char32_t base, char32_t mark);
// The character with every combining mark taken off ("ǘ" gives "u").
char32_t BaseLetter(char32_t ch);

// The characters of a text, one per screen cell.
std::u32string DecodeText(std::string_view text);
// UTF-8 for one character / a run of characters.
std::string EncodeUtf8(char32_t ch);
std::string EncodeUtf8(std::u32string_view text);

// Number of screen cells the text takes.
int TextWidth(std::string_view text);
// Byte length of the first `chars` characters (the whole text when shorter).
size_t BytesOfChars(std::string_view text, int chars);
// The first `chars` characters of the text.
std::string CutText(std::string_view text, int chars);
// The text cut to `width` cells and padded with blanks to that width.
std::string FitText(std::string_view text, int width);

}  // namespace kiplex
