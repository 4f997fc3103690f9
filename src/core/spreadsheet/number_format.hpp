// Which number formats turn a number cell into a date, a time or both: the built-in
// date formats and custom formats that carry date or time codes.
#pragma once

#include <cstdint>
#include <string_view>

#include "spreadsheet/cell_value.hpp"

namespace morwick::spreadsheet {

// CellKind::number for formats that show plain numbers, otherwise date, date_time or time.
CellKind kind_of_builtin_format(std::uint32_t format_id);
CellKind kind_of_format_code(std::string_view code);

}  // namespace morwick::spreadsheet
