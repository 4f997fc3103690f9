// Fuzzes the reading of a .xls list as the front ends do it: the bytes go to the helper
// program, morwick-xls-reader (beside this target), in a process of its own under limits, and
// its answer is read back into a table. Any bytes must end in a table or a SpreadsheetError.
//
// FreeXL 1.0.6 reads some damaged workbooks out of bounds (fuzz/known_library_faults/); that
// ends the helper's process only, and shows here as the damaged-workbook error. Nothing is
// suppressed: every fault in this process stays fatal. The parent's reading of any answer at
// all is fuzzed with coverage by fuzz_cell_stream. FreeXL opens workbooks only by path, so each
// input goes through one scratch file of this process.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "spreadsheet/spreadsheet_error.hpp"
#include "spreadsheet/table.hpp"
#include "spreadsheet/xls_reader.hpp"

namespace {

// Removed when the fuzzer exits.
struct ScratchFile {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("morwick-fuzz-" + std::to_string(::getpid()) + ".xls");
  ~ScratchFile() {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
};

const std::filesystem::path& scratch_file() {
  static const ScratchFile file;
  return file.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream out(scratch_file(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  try {
    const morwick::spreadsheet::Table table = morwick::spreadsheet::read_xls_file(scratch_file());
    // Visit every value, so that a table that reads but does not hold together shows.
    volatile std::size_t text_size = table.text_size();
    (void)text_size;
  } catch (const morwick::spreadsheet::SpreadsheetError&) {
  }
  return 0;
}
