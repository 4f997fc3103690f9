// What a .xls formula's parsed expression (BIFF8 tokens) says of its result: whether it may be
// a text, so that a zero stored for it is not taken for a number.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace morwick::spreadsheet {

struct ExpressionTexts {
  // A text constant, a join of texts or a function that gives a text; also any token this
  // reading does not know, so that an unknown expression keeps its zero out too.
  bool may_give_text = false;
  // The expression is one cell of a shared formula (a formula filled down or across): the
  // tokens are in the SHRFMLA record of the shared formula's first cell, at (row, column).
  std::optional<std::pair<std::uint16_t, std::uint16_t>> shared_formula_at;
};

// tokens: the expression's bytes after its length (rgce).
ExpressionTexts inspect_expression(std::string_view tokens);

}  // namespace morwick::spreadsheet
