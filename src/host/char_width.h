// How many terminal cells a Unicode character takes, as the system's UTF-8
// character tables say: 1 for most, 2 for wide ones (漢), 0 for combining
// marks, -1 for what cannot be shown. Both terminals use it, so that the
// headless screen holds what the real one shows.
#pragma once

namespace kiplex {

int CharWidth(char32_t ch);

}  // namespace kiplex
