// Writes the documents register: a workbook with a row for each number found and the
// document that holds it, on sheets «Реестр», «Реестр (2)», … as many as the rows need.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace morwick::spreadsheet {

// A calendar date (proleptic Gregorian).
struct CivilDate {
  int year = 0;
  int month = 0;
  int day = 0;
};

// One row of the register: a number and the document that holds it.
struct RegisterRow {
  std::string_view number{};           // "21:04:0501002:37"
  std::string_view document{};         // the document's place: "sub\\a.xml", "in.zip/inner.zip/a.xml"
  std::string_view kind{};             // the kind's text; «не определён» when empty
  std::optional<CivilDate> date{};     // a date cell (yyyy-mm-dd); an empty cell when absent
  std::string_view document_number{};  // an empty cell when empty
  bool newest = false;                 // «да», or an empty cell
  std::string_view copy_name{};        // an empty cell when empty
  // What checking its signature gave: «действительна», «не соответствует документу»,
  // «не читается», or «нет» for none.
  std::string_view signature = "нет";
  std::string_view signer{};             // who signed it; an empty cell when empty
  std::optional<CivilDate> signed_on{};  // when it was signed: a date cell; an empty cell when absent
};

// Rows below the header that a worksheet holds.
inline constexpr std::size_t kMaxRegisterRowsPerSheet = 1048575;

// Writes the register of row_count rows to target. Each sheet has a bold header row that
// stays in view and a filter over its rows, and columns as wide as their texts (up to a
// limit). row_at(i) gives row i, and is asked twice for each row, in order: once to size
// the columns, which must be fixed before the first row is written, then to write it. So
// the rows need not all be held at once; a row's texts need to last until the next call.
//
// Rows are streamed to temporary files, so memory does not grow with the register. Texts
// are prepared as CellText does; a date no date cell can show (before 1900, impossible) is
// written as its text.
//
// Writes beside the target under a temporary name and renames it into place only when
// complete. Throws std::filesystem::filesystem_error (missing folder, read-only or held
// target), SpreadsheetError (the writer's own failures, a full disk), whatever row_at
// throws, and std::invalid_argument for rows_per_sheet 0 or above the maximum. After a
// failure no temporary file is left and an earlier file at target is unchanged.
void write_documents_register(std::size_t row_count, const std::function<RegisterRow(std::size_t)>& row_at,
                              const std::filesystem::path& target,
                              std::size_t rows_per_sheet = kMaxRegisterRowsPerSheet);

}  // namespace morwick::spreadsheet
