/*
 * Builds box styles by value: each modifier copies the style it is called on, changes one member
 * and returns the copy, so calls chain and the source style stays as it was.
 */
#include "tui/window_style.h"

#include "tui/colours.h"

namespace kiplex {

ShadowSide ShadowOf(int value) {
  if (value < 1 || value > 10) return ShadowSide::kNone;
  return value % 2 == 0 ? ShadowSide::kRight : ShadowSide::kLeft;
}

WindowStyle WindowStyle::WithFrame(FrameStyle lines) const {
  WindowStyle style = *this;
  style.frame = lines;
  return style;
}

WindowStyle WindowStyle::WithFrameAttr(uint8_t attr) const {
  WindowStyle style = *this;
  style.frameAttr = attr;
  return style;
}

WindowStyle WindowStyle::WithShadow(ShadowSide side) const {
  WindowStyle style = *this;
  style.shadow = side;
  return style;
}

WindowStyle WindowStyle::WithShadowAttr(uint8_t attr) const {
  WindowStyle style = *this;
  style.shadowAttr = attr;
  return style;
}

WindowStyle WindowStyle::Growing() const {
  WindowStyle style = *this;
  style.opening = Opening::kGrowing;
  return style;
}

WindowStyle PlainBox(uint8_t attr) {
  WindowStyle style;
  style.boxAttr = style.frameAttr = attr;
  return style;
}

WindowStyle ShadowedBox(uint8_t attr) {
  // The colour table is read at the call, so a style kept for later keeps the shadow of that
  // moment.
  return PlainBox(attr)
      .WithShadow(ShadowOf(Colour(kShadowSide)))
      .WithShadowAttr(Colour(kShadowAttr));
}

}  // namespace kiplex
