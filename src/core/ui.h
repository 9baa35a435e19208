// What the screens of a run keep from one command to the next: the menu
// tables with the item each menu last had chosen. RunKiplex creates it
// beside the store and the session; the commands get the menus they run.
#pragma once

#include "core/menus.h"

namespace kiplex {

struct Ui {
  Menus menus;
};

}  // namespace kiplex
