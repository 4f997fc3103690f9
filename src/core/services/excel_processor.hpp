// The spreadsheet list: reads the first worksheet of a workbook, finds the column of
// cadastral numbers and yields the listed numbers; writes the updated workbook.
#pragma once

#include <optional>
#include <string>

#include "models/number_set.hpp"
#include "models/ordered_text_map.hpp"

namespace morwick {

class ExcelProcessor {
 public:
  explicit ExcelProcessor(std::string excel_file_path);

  // True when a column was chosen and its numbers extracted; never throws.
  bool load_excel_file();
  // A copy of the listed numbers.
  NumberSet get_cadastral_numbers() const;
  // Writes the table with the three added columns; true when written; never throws.
  bool update_excel_with_file_info(const CadastralToFileMap& cadastral_to_file_map,
                                   const std::optional<std::string>& output_file_path = std::nullopt);
};

}  // namespace morwick
