// The Misc pull-down: the about box, counting the entries, the Options
// dialog, changing directory, a command shell, suspending the program while
// another one uses its files, and resetting everything as after start.
#pragma once

namespace kiplex {

class Store;
struct Config;
struct Menus;
struct Session;

// Runs the pull-down and the chosen command. Returns true after a Reset:
// the screen was cleared and the main loop sets up its window again.
bool MiscMenu(Store& store, Session& session, Config& config, Menus& menus);

}  // namespace kiplex
