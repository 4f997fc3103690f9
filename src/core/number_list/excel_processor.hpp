// The spreadsheet list: reads the first worksheet of a workbook, finds the column of
// cadastral numbers and yields the listed numbers; writes the updated workbook.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "number_list/passed_over_cell.hpp"
#include "platform/failure_reason.hpp"
#include "spreadsheet/table.hpp"
#include "spreadsheet/xlsx_writer.hpp"
#include "text/number_set.hpp"
#include "text/ordered_text_map.hpp"

namespace morwick {

// What get_statistics reports about a loaded list.
struct ExcelStatistics {
  std::size_t total_rows = 0;
  std::optional<std::string> cadastral_column;
  std::size_t cadastral_numbers_count = 0;
  std::vector<std::string> columns;  // labels in table order

  friend bool operator==(const ExcelStatistics&, const ExcelStatistics&) = default;
};

class ExcelProcessor {
 public:
  // Labels of the three columns that the updated workbook adds, in this order.
  static constexpr std::string_view kFoundFilesLabel = "Найденные файлы";
  static constexpr std::string_view kAdjacentNumbersLabel = "Смежные кадастровые номера";
  static constexpr std::string_view kBlockLabel = "Кадастровый блок";

  // Stores the path; nothing on disk is touched.
  explicit ExcelProcessor(std::string excel_file_path);

  // True when a column was chosen and its numbers extracted; never throws.
  bool load_excel_file();
  // A copy of the listed numbers.
  NumberSet get_cadastral_numbers() const;
  // The non-empty cells of the chosen column that hold no well-formed number (the column's
  // header aside), in row order: the row as the sheet numbers it, and the cell's text.
  const std::vector<PassedOverCell>& passed_over_cells() const { return passed_over_; }
  // The list's cells whose value could not be read (empty in the table and in the updated
  // workbook), as a person finds them: "строка 5, колонка D".
  std::vector<std::string> unreadable_cells() const;
  // Writes the table with the three added columns; true when written; never throws.
  // copy_paths: for each number with a copy, the copy's path relative to the written workbook
  // ("matching_cadastral_files/21_04_0501002_37_a.xml", '/' between folders): its found-file
  // cell opens it when clicked.
  bool update_excel_with_file_info(const CadastralToFileViews& cadastral_to_file_map,
                                   const std::optional<std::string>& output_file_path = std::nullopt,
                                   const CadastralToFileViews* copy_paths = nullptr);
  // The same in two steps, so that a workbook that would be written again as it is can be
  // left: prepare_update fills the added columns and gives the fingerprint of the workbook
  // (spreadsheet::xlsx_content_fingerprint), or nothing on failure; write_prepared_update
  // writes it. Neither throws; a failure is update_failure().
  std::optional<std::uint64_t> prepare_update(const CadastralToFileViews& cadastral_to_file_map,
                                              const CadastralToFileViews* copy_paths = nullptr);
  bool write_prepared_update(const std::optional<std::string>& output_file_path = std::nullopt);

  // The chosen column as a person names it: its label, or, for a column without one (a
  // title row above the header), its first text that is not a number.
  std::optional<std::string> cadastral_column_title() const;
  // Why the last load gave no number, in the user's words: the list not found or not
  // readable, no column of numbers, or a column without any. Absent when it gave some.
  const std::optional<std::string>& load_problem() const { return load_problem_; }
  // Why the last update that returned false failed, in the user's words; absent otherwise.
  const std::optional<WriteFailure>& update_failure() const { return update_failure_; }

  // Required by the class's interface; the run does not call it. Empty before a load has read a table.
  std::optional<ExcelStatistics> get_statistics() const;

  // The table read by the last load (df), with the added columns after an update.
  const std::optional<spreadsheet::Table>& table() const { return df_; }
  // The label (text form) of the chosen column.
  const std::optional<std::string>& cadastral_column() const { return cadastral_column_; }

  // The chosen column: first a label that names cadastral numbers ("кадастр",
  // "cadastral"), then a label with any keyword, each only when its values hold a
  // well-formed number; then a column whose first non-missing cells are at least half
  // well-formed numbers; when no column holds any number, the first keyword-labelled one.
  // One of the three columns the update adds is never chosen.
  std::optional<std::string> _find_cadastral_column() const;
  // Whether any value of the column, trimmed, is a well-formed number.
  bool _holds_numbers(std::size_t column) const;
  // Replaces the number set with the trimmed well-formed numbers of the chosen column; its
  // label too, when it is one (a list without a header row).
  void _extract_cadastral_numbers();
  // The whole text, untrimmed, is a well-formed cadastral number.
  static bool _is_cadastral_number_format(std::string_view text);
  // The number without its last group: "21:04:0501002:37" -> "21:04:0501002"; a text of
  // fewer than three ":"-separated parts comes back unchanged.
  static std::string _extract_cadastral_block(std::string_view cadastral_number);
  // Where the updated workbook goes by default: the list's path with the last suffix of
  // its file name replaced by ".updated.xlsx" (appended when there is none). separators
  // are the characters that end a folder name in the path's notation.
  static std::string _default_output_path(std::string_view list_path, std::string_view separators);

 private:
  // The data row of the header when the sheet's first row is a title above it: that row holds
  // one text alone, and a row a little below holds labels (two cells or more, or the one cell
  // of a one-column list; one with a keyword, none with a number).
  std::optional<std::size_t> _find_header_row() const;
  // The data row of the chosen column's header when a title row stands above it: the header
  // row found, or, when the column's label is blank, its first text that is not a number.
  std::optional<std::size_t> _header_row_below_title(std::size_t column) const;
  // The label a column is known by: its cell in the header row below a title, else its label.
  std::string _label_of(std::size_t column) const;
  // Returns the found-file cells' links to the copies in copy_paths.
  std::vector<spreadsheet::CellLink> _update_table(const CadastralToFileViews& cadastral_to_file_map,
                                                   const CadastralToFileViews* copy_paths);

  std::filesystem::path excel_file_path_;
  NumberSet cadastral_numbers_;
  std::vector<PassedOverCell> passed_over_;
  std::optional<spreadsheet::Table> df_;
  std::optional<std::string> cadastral_column_;
  std::optional<std::size_t> header_row_;  // below a title row
  std::optional<std::string> load_problem_;
  std::optional<WriteFailure> update_failure_;
  std::optional<std::vector<spreadsheet::CellLink>> prepared_links_;  // of the update prepared
};

}  // namespace morwick
