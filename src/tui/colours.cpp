/*
 * Keeps the attribute bytes the screens draw with: one shared table by role and a working pair
 * that a scope object swaps for its lifetime. Monochrome role values are copied from the base
 * entries of the same table, so SetBaseAttributes has to run before SetRoleDefaults or
 * ApplyDisplayKind asks for them; after ResetColours those entries are zero.
 */
#include "tui/colours.h"

#include <algorithm>
#include <iterator>

namespace kiplex {

uint8_t ColourTable[kColourTableSize] = {};
uint8_t WorkingNormal = 0x07;
uint8_t WorkingHighlight = 0x70;

void ResetColours() {
  std::fill(std::begin(ColourTable), std::end(ColourTable), 0);
  WorkingNormal = 0x07;
  WorkingHighlight = 0x70;
}

WorkingColoursScope::WorkingColoursScope(uint8_t normal, uint8_t highlight)
    : savedNormal_(WorkingNormal), savedHighlight_(WorkingHighlight) {
  WorkingNormal = normal;
  WorkingHighlight = highlight;
}

// Nested scopes must end in reverse order, or an outer pair is put back too early.
WorkingColoursScope::~WorkingColoursScope() {
  WorkingNormal = savedNormal_;
  WorkingHighlight = savedHighlight_;
}

void SetBaseAttributes() {
  ColourTable[kNormal] = 0x07;
  ColourTable[kReverse] = 0x70;
  ColourTable[kBlackOnBright] = 0xF0;
  ColourTable[kBright] = 0x0F;
  ColourTable[kShadowAttr] = 0x07;
}

void SetRoleDefaults(bool colour) {
  struct Role {
    ColourIndex index;
    uint8_t colour;
    ColourIndex mono;
  };
  static const Role roles[] = {
      {kTopMenu1, 0x1F, kReverse}, {kTopMenu2, 0x4F, kNormal},  {kTopMenu3, 0x4E, kReverse},
      {kMenu1, 0x6F, kNormal},     {kMenu2, 0x70, kReverse},    {kMenu3, 0x6E, kBright},
      {kEntry1, 0x70, kNormal},    {kEntry2, 0x71, kBright},    {kEntry3, 0x4F, kReverse},
      {kEdit1, 0x1F, kNormal},     {kEdit2, 0x6F, kReverse},    {kEdit3, 0x1E, kBright},
      {kMessage1, 0x3F, kNormal},  {kMessage2, 0x0F, kReverse}, {kError1, 0x4F, kNormal},
      {kError2, 0x78, kReverse},   {kList1, 0x0E, kNormal},     {kList2, 0x70, kReverse},
      {kList3, 0x0F, kBright},     {kDialog1, 0x1F, kNormal},   {kDialog2, 0x70, kReverse},
      {kDialog3, 0x1E, kBright},   {kPattern1, 0x0E, kNormal},  {kPattern2, 0x70, kReverse},
      {kPattern3, 0x1F, kNormal},
  };
  for (const Role& r : roles) ColourTable[r.index] = colour ? r.colour : ColourTable[r.mono];
  // Copied after the loop, so that it follows the value kMenu1 has just been given.
  ColourTable[kMenuCopy] = ColourTable[kMenu1];
  ColourTable[kShadowSide] = colour ? 2 : 0;
}

uint8_t MakeAttr(int foreground, int background) {
  int a = foreground + 16 * background;
  // The 16 in such a foreground carries into the background bits; 0x70 more makes it the blink bit
  // 0x80. Foreground 20 on background 1 gives 36 + 112 = 148, or 0x94: blinking, background 1,
  // foreground 4.
  if (foreground > 15) a += 0x70;
  return static_cast<uint8_t>(a);
}

// For a colour display the role colours stay as they stand, and just the shadow side is set.
void ApplyDisplayKind(bool colour) {
  if (!colour) SetRoleDefaults(false);
  ColourTable[kShadowSide] = colour ? 2 : 0;
}

}  // namespace kiplex
