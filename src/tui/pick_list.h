// The choice list: up to 100 short texts in columns, in a box at row 3,
// column 2, from which the user picks one item (single-choice mode) or marks
// several (multi-choice mode), with optional paging, by keyboard or mouse.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tui/typed_prefix.h"

namespace kiplex {

constexpr int kMaxPickItems = 100;
// The one selection element of a page request.
constexpr uint8_t kPickTypedBeyond = 253;
constexpr uint8_t kPickPreviousPage = 254;
constexpr uint8_t kPickNextPage = 255;

using PickSelection = std::array<uint8_t, kMaxPickItems>;

// Item i (from 1) is items[i - 1], drawn cut to `width`; at most 100 are
// shown. On entry the first `selectedCount` elements of `selection` are the
// items that start out selected. On return `selectedCount` is
//   0  cancelled (Esc or the close button; `selection` unchanged), or nothing
//      chosen, or no items at all;
//   n  confirmed: `selection` holds the n selected item numbers in order;
//   1  with selection[0] = kPickPreviousPage / kPickNextPage: a page request.
// `firstLabel` and `lastLabel` title the box; a previous page exists when
// firstLabel > 1, and a negative firstLabel means none (its absolute value is
// then the page number shown). `hasNextPage` allows the next-page request.
// The cursor starts on item `cursor`. Letters typed quickly jump to the item
// they begin; with `typed` given (it keeps the prefix from page to page), a
// prefix that no item after the cursor begins ends the list: 1 with
// selection[0] = kPickTypedBeyond, for the caller to look on the other pages.
void PickList(const std::vector<std::string>& items, int columns, int width,
              PickSelection& selection, int& selectedCount, bool singleChoice, bool hasNextPage,
              int32_t firstLabel, int32_t lastLabel, int cursor = 1, TypedPrefix* typed = nullptr);

}  // namespace kiplex
