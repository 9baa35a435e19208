// The rules of the program's one-line inputs that lie above the screen: a
// text leaves an input with its braces balanced, [S] and [R] store into and
// recall from the memory registers through the list of registers, and the
// text cursor is marked when the configuration gives a mouse text pointer.
#pragma once

namespace kiplex {

class RegisterTable;

// Hands these rules to the line editor (tui/line_editor.h), on `registers`,
// which must outlive the inputs.
void UseProgramInputRules(RegisterTable& registers);
// The line editor back to no rules, once the registers are gone.
void DropProgramInputRules();

}  // namespace kiplex
