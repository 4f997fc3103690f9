// Small .xlsx packages made part by part in a test, to show one reader rule or one fault
// each; and a text picture of a table to compare tables against.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "spreadsheet/table.hpp"

namespace morwick::testing {

struct PackagePart {
  std::string name;
  std::string content;
};

// Writes a zip archive of the parts (deflated) to path.
void write_zip(const std::filesystem::path& path, const std::vector<PackagePart>& parts);
// The same archive as bytes.
std::string make_zip(const std::vector<PackagePart>& parts);

// A worksheet part around rows of <sheetData> (and anything to put before it).
std::string worksheet_xml(std::string_view sheet_data, std::string_view before_sheet_data = "");

// The parts of a one-sheet workbook: content types, relationships, workbook, the
// worksheet, and shared strings and styles when given.
std::vector<PackagePart> workbook_parts(const std::string& worksheet,
                                        const std::optional<std::string>& shared_strings = std::nullopt,
                                        const std::optional<std::string>& styles = std::nullopt);

// A cell of a list written by write_list: text (inline string), number or missing.
using ListCell = std::variant<std::monostate, std::string, double>;
using ListRows = std::vector<std::vector<ListCell>>;
// Writes rows (the first holds the labels) as the first worksheet of an .xlsx list.
void write_list(const std::filesystem::path& path, const ListRows& rows);

// One line per row, labels first: cells joined by " | ", a missing cell as "-", text in
// quotes, dates marked d:, dt:, t: and other values by their text form.
std::string describe_table(const spreadsheet::Table& table);

}  // namespace morwick::testing
