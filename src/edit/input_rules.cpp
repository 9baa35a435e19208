/*
 * Hands the line editor a set of callbacks for brace repair, the registers and the cursor mark,
 * and takes them back. The register callbacks refer to the caller's table, so none may run once it
 * is gone.
 */
#include "edit/input_rules.h"

#include <string>

#include "bib/balance.h"
#include "bib/registers.h"
#include "config/parameters.h"
#include "edit/choose_register.h"
#include "tui/line_editor.h"

namespace kiplex {

namespace {

// Repairs `text` in place and returns the message to show; an empty message means nothing was
// changed.
std::string RepairBraces(std::string& text, size_t limit) {
  if (IsBalanced(text).balanced) return "";
  RepairBalance(text, limit);
  return " Braces in text not balanced! ";
}

bool MarkCursor() { return Params.mouseCursorGiven; }

}  // namespace

void UseProgramInputRules(RegisterTable& registers) {
  LineEditorRules rules;
  rules.repair = RepairBraces;
  rules.chooseRegister = [&registers](bool recall) { return ChooseRegister(registers, recall); };
  rules.storeRegister = [&registers](char key, std::string_view text) {
    registers.Store(key, text);
  };
  rules.recallRegister = [&registers](char key) { return registers[key]; };
  rules.markCursor = MarkCursor;
  SetLineEditorRules(rules);
}

void DropProgramInputRules() { SetLineEditorRules({}); }

}  // namespace kiplex
