// Reads a written workbook back with an independent reader (python3-openpyxl), so that
// the writer is not only checked by our own reader.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace morwick::testing {

// The first worksheet as openpyxl sees it: the sheet count on the first line, then one
// line per row, cells joined by " | ", each "-" when empty or "{python type}:{value}".
// Empty when Debian's python3 or its openpyxl is not installed, and always on Windows,
// whose programs cannot start it.
std::optional<std::string> openpyxl_dump(const std::filesystem::path& workbook);

inline constexpr const char* kOpenpyxlMissing = "python3-openpyxl cannot be started: not installed, or a Windows build";

}  // namespace morwick::testing
