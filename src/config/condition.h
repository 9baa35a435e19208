// Conditions of the ShowFormat's \if and \elseif branches: postfix
// expressions over "the entry has field f" and "the entry is of type n",
// compiled into one code per token and evaluated on the entry being drawn.
#pragma once

#include <string>
#include <string_view>

#include "bib/entry.h"

namespace kiplex {

// Codes of a compiled condition.
constexpr unsigned char kCondAnd = '*';
constexpr unsigned char kCondOr = '+';
constexpr unsigned char kCondNot = '^';
constexpr unsigned char kCondType = 50;    // + entry-type number 1..36
constexpr unsigned char kCondField = 128;  // + field number 1..36

// Compiles the condition text (tokens split at blanks and commas). A name
// that is neither a field nor an entry type stops the program; a token that
// starts with a digit or punctuation ends the condition.
std::string CompileCondition(std::string_view text);

// Evaluates compiled codes on the entry; the empty condition is true. A
// missing operand stops the program (errors 1 and 2); values left over set
// `error` to the text of an error box for the caller to show (error 3), and
// the last one pushed is the result.
bool EvaluateCondition(std::string_view codes, const Entry& entry, std::string* error = nullptr);

// An entry's type as conditions compare it and the frame shows it: lower
// case, blanks removed.
std::string NormalisedType(std::string_view type);

}  // namespace kiplex
