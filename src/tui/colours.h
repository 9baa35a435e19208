// The colour table: attribute bytes by index, with the base attributes and
// the defaults of every screen role for colour and monochrome displays.
#pragma once

#include <cstdint>

namespace kiplex {

enum ColourIndex {
  kNormal = 13,
  kReverse = 14,
  kBlackOnBright = 15,
  kBright = 16,
  kTopMenu2 = 18,
  kTopMenu1 = 19,
  kTopMenu3 = 20,
  kMenu1 = 21,
  kMenu3 = 22,
  kMenu2 = 23,
  kMenuCopy = 24,
  kEntry1 = 25,
  kEntry2 = 26,
  kEntry3 = 27,
  kEdit1 = 28,
  kEdit2 = 29,
  kEdit3 = 30,
  kMessage1 = 31,
  kMessage2 = 32,
  kError1 = 33,
  kError2 = 34,
  kList1 = 35,
  kList2 = 36,
  kList3 = 37,
  kDialog1 = 38,
  kDialog3 = 39,
  kDialog2 = 40,
  kPattern1 = 41,
  kPattern2 = 42,
  kPattern3 = 43,
  kShadowSide = 44,
  kShadowAttr = 45,
  kColourTableSize = 46
};

extern uint8_t ColourTable[kColourTableSize];

inline uint8_t Colour(ColourIndex index) { return ColourTable[index]; }

// The cursor cell of the choice lists and the field chooser: black on bright
// white, whatever the colours.
constexpr uint8_t kListCursorAttr = 0xF0;

// Base attributes (normal, reverse, black on bright, bright, shadow).
void SetBaseAttributes();
// Colour display (true) or monochrome. Set from the terminal at start-up;
// the command line and the configuration may force it.
extern bool ColourMode;

// The attribute byte of a colour pair: foreground + 16 x background (a
// foreground above 15 stands for a blinking one).
uint8_t MakeAttr(int foreground, int background);

// Role colours for a colour (true) or monochrome display; index 24 copies
// the first menu colour. Shadow side: 2 for colour, 0 for monochrome.
void SetRoleDefaults(bool colour);
// The display kind settled after the configuration and the command line:
// monochrome replaces every role colour by its monochrome default.
void ApplyDisplayKind(bool colour);

// The working colours, normal and highlight: the pair that the choice lists,
// the overview and the editors draw with. Each such screen sets them to its
// own role's colours for its life.
extern uint8_t WorkingNormal;
extern uint8_t WorkingHighlight;

// The colour table empty and the working colours as at the program's start.
void ResetColours();

// Sets the working colours, and puts the previous pair back when it ends.
class WorkingColoursScope {
 public:
  WorkingColoursScope(uint8_t normal, uint8_t highlight);
  ~WorkingColoursScope();
  WorkingColoursScope(const WorkingColoursScope&) = delete;
  WorkingColoursScope& operator=(const WorkingColoursScope&) = delete;

 private:
  uint8_t savedNormal_, savedHighlight_;
};

}  // namespace kiplex
