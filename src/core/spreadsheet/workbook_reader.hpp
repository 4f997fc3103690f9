// Reads the first worksheet of a list: as an Office Open XML workbook first and, when
// that fails in any way, as a legacy .xls workbook, whatever the file's suffix.
#pragma once

#include <filesystem>

#include "spreadsheet/reader_limits.hpp"
#include "spreadsheet/table.hpp"

namespace morwick::spreadsheet {

// Throws SpreadsheetError at once for a folder, a pipe or a device, and when neither
// reader can read the file. Its text is the legacy
// reader's, unless the file is a zip package: then the .xlsx reader's text says what is
// wrong with it (a damaged part, a zip bomb), which the legacy reader cannot know.
Table read_first_worksheet(const std::filesystem::path& path, const ReaderLimits& limits = {});

}  // namespace morwick::spreadsheet
