// Reads a written workbook back with an independent reader (python3-openpyxl), so that
// the writer is not only checked by our own reader.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace morwick::testing {

// Each function gives what openpyxl reads as text, or python's own words when it fails.
// Empty when Debian's python3 or its openpyxl is not installed, and always on Windows,
// whose programs cannot start it.

// The first worksheet: the sheet count on the first line, then one line per row, cells
// joined by " | ", each "-" when empty or "{python type}:{value}".
std::optional<std::string> openpyxl_dump(const std::filesystem::path& workbook);

// Every worksheet with its layout: for each, a line "[{title}] freeze {top-left cell of the
// scrolling pane, or -} | filter {range, or -}", then its rows as openpyxl_dump gives them,
// a cell's number format after " @" unless General, and a bold cell between "*".
std::optional<std::string> openpyxl_dump_sheets(const std::filesystem::path& workbook);

// The column widths of every worksheet, a line each: "{title}:" and the width set for each
// column from A to the last one set, "-" for a column left at the default.
std::optional<std::string> openpyxl_column_widths(const std::filesystem::path& workbook);

inline constexpr const char* kOpenpyxlMissing = "python3-openpyxl cannot be started: not installed, or a Windows build";

}  // namespace morwick::testing
