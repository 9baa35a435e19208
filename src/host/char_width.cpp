#include "host/char_width.h"

#include <locale.h>

#include <clocale>
#include <cwchar>

namespace kiplex {

int CharWidth(char32_t ch) {
  if (ch >= 0x20 && ch < 0x7F) return 1;
  if (ch >= 0xA0 && ch < 0x300) return 1;
  // The widths of one UTF-8 locale, whatever the program's own locale is.
  static const locale_t utf8 = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    return l ? l : newlocale(LC_CTYPE_MASK, "C.utf8", nullptr);
  }();
  if (!utf8) return -1;
  const locale_t before = uselocale(utf8);
  const int width = wcwidth(static_cast<wchar_t>(ch));
  uselocale(before);
  return width;
}

}  // namespace kiplex
