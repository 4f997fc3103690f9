// Caps on what reading one workbook may inflate, so that a small damaged or hostile file
// (a zip bomb) ends in a failure instead of filling memory and disk.
#pragma once

#include <cstdint>

namespace morwick::spreadsheet {

struct ReaderLimits {
  // One part of an .xlsx package (a sheet, the shared strings) inflated; a sheet of a
  // million rows of a typical list takes a few hundred MiB.
  std::uint64_t max_part_bytes = std::uint64_t{1} << 30;
  // All parts read from one package together.
  std::uint64_t max_total_bytes = std::uint64_t{2} << 30;
};

}  // namespace morwick::spreadsheet
