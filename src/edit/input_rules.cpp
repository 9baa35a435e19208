#include "edit/input_rules.h"

#include <string>

#include "bib/balance.h"
#include "bib/registers.h"
#include "config/parameters.h"
#include "edit/choose_register.h"
#include "tui/line_editor.h"

namespace kiplex {

namespace {

std::string RepairBraces(std::string& text, size_t limit) {
  if (IsBalanced(text).balanced) return "";
  RepairBalance(text, limit);
  return " Braces in text not balanced! ";
}

std::string RecallRegister(char key) { return Register(key); }
bool MarkCursor() { return Params.mouseCursorGiven; }

}  // namespace

void UseProgramInputRules() {
  LineEditorRules rules;
  rules.repair = RepairBraces;
  rules.chooseRegister = ChooseRegister;
  rules.storeRegister = StoreRegister;
  rules.recallRegister = RecallRegister;
  rules.markCursor = MarkCursor;
  SetLineEditorRules(rules);
}

}  // namespace kiplex
