// Tiny spreadsheet lists for whole-run tests, written by python3-openpyxl.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace morwick::testing {

// Writes an .xlsx whose first worksheet has the label "Кадастровый номер" and one row per
// number. Throws std::runtime_error when the workbook could not be written.
void write_list_workbook(const std::filesystem::path& path, const std::vector<std::string>& numbers);

}  // namespace morwick::testing
