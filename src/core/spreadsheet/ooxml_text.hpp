// Small text rules of Office Open XML: cell references ("AB12") and the _xHHHH_ escapes
// that spreadsheet applications use for characters XML cannot carry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morwick::spreadsheet {

struct CellPosition {
  std::uint32_t row = 0;     // zero-based
  std::uint32_t column = 0;  // zero-based
};

// "B3" -> {2, 1}; "$B$3" is accepted too. Empty for anything else.
std::optional<CellPosition> parse_cell_reference(std::string_view reference);

// Replaces each _xHHHH_ by the character it names ("_x000D_" is a carriage return,
// "_x005F_" an underscore) in place.
void decode_escapes(std::string& text);

}  // namespace morwick::spreadsheet
