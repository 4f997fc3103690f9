// Reads a written workbook back with an independent reader (python3-openpyxl), so that
// the writer is not only checked by our own reader.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace morwick::testing {

// The first worksheet as openpyxl sees it: the sheet count on the first line, then one
// line per row, cells joined by " | ", each "-" when empty or "{python type}:{value}".
// Empty when Debian's python3 or its openpyxl is not installed.
std::optional<std::string> openpyxl_dump(const std::filesystem::path& workbook);

}  // namespace morwick::testing
