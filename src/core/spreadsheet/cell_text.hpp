// Texts as the workbook writers put them into cells: what libxlsxwriter would write
// unreadable or refuse is repaired, escaped or cut first.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace morwick::spreadsheet {

// The most UTF-16 code units a cell holds.
inline constexpr std::size_t kMaxCellUnits = 32767;

// A text as a cell gets it: valid UTF-8 (U+FFFD for stray bytes); an underscore that
// would start an _xHHHH_ escape, and the noncharacters U+FFFE and U+FFFF that XML cannot
// carry, written as escapes, which spreadsheet applications decode (the writer escapes
// control characters itself); cut between characters where the cell is full.
class CellText {
 public:
  // The prepared text, NUL-terminated, valid until the next call.
  const char* prepare(std::string_view text) { return _prepare(text, false); }
  // The same for a text followed by a NUL (a stored text): when it needs no change it is
  // handed back in place, not copied.
  const char* prepare_nul_terminated(std::string_view text) { return _prepare(text, true); }

 private:
  const char* _prepare(std::string_view text, bool nul_terminated);

  std::string valid_;
  std::string out_;
};

}  // namespace morwick::spreadsheet
