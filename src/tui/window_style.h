// How a box of the screen is placed and drawn: its rectangle, and its style
// (the attributes of interior, frame and shadow, the lines of the frame, the
// side of the drop shadow and whether the box grows out of its centre as it
// opens). Most boxes are one of two kinds: plain, or with the drop shadow
// the colour table asks for; PlainBox and ShadowedBox make those, and the
// With* modifiers change one part of a style for the few that differ.
#pragma once

#include <cstdint>

namespace kiplex {

// A rectangle of the screen by its top-left cell (row and column from 1) and
// its size: rows first, as every call of the screen takes them.
struct Rect {
  int top = 1, left = 1, height = 0, width = 0;
};

// The lines of a frame; kNone draws the frame in blanks.
enum class FrameStyle {
  kNone,
  kSingle,
  kDouble,
  kSingleAcrossDoubleDown,  // single horizontal lines, double vertical ones
  kDoubleAcrossSingleDown   // double horizontal lines, single vertical ones
};

// The side of the drop shadow, which darkens two columns beside the box and
// the row below it.
enum class ShadowSide { kNone, kLeft, kRight };

// The shadow side as the colour table holds it (index kShadowSide): an even
// 2..10 is right, an odd 1..9 left, any other value none.
ShadowSide ShadowOf(int value);

// At once, or growing out of the centre of the box a step every 2 ms.
enum class Opening { kAtOnce, kGrowing };

struct WindowStyle {
  uint8_t boxAttr = 0x07;
  uint8_t frameAttr = 0x07;
  FrameStyle frame = FrameStyle::kDouble;
  ShadowSide shadow = ShadowSide::kNone;
  uint8_t shadowAttr = 0x07;
  Opening opening = Opening::kAtOnce;

  WindowStyle WithFrame(FrameStyle lines) const;
  WindowStyle WithFrameAttr(uint8_t attr) const;
  WindowStyle WithShadow(ShadowSide side) const;
  WindowStyle WithShadowAttr(uint8_t attr) const;
  WindowStyle Growing() const;
};

// Interior and frame in one attribute, a double frame, no shadow, at once.
WindowStyle PlainBox(uint8_t attr);
// The same with the colour table's shadow: its side and its attribute.
WindowStyle ShadowedBox(uint8_t attr);

}  // namespace kiplex
