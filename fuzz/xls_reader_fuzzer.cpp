// Fuzzes the reading of a .xls list end to end but for the process boundary: the helper's
// reading (FreeXL underneath, then the cell stream it writes) and Morwick's reading of that
// stream into a table. Any bytes must end in a table or a SpreadsheetError.
//
// FreeXL 1.0.6 reads some damaged workbooks out of bounds (fuzz/known_library_faults/); in
// Morwick that happens only inside the helper, whose process it may end. Here those reports
// are suppressed only where FreeXL's own code made them (run-fuzzers.sh); every fault in our
// code, on either side of the stream, stays fatal. FreeXL opens workbooks only by path, so
// each input goes through one scratch file of this process.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "freexl_cells.hpp"
#include "spreadsheet/cell_stream.hpp"
#include "spreadsheet/spreadsheet_error.hpp"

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
  // What the helper's main does with its standard output.
  std::ostringstream stream;
  morwick::spreadsheet::CellStreamWriter cells(stream);
  try {
    morwick::spreadsheet::read_xls_cells(scratch_file(), cells);
  } catch (const morwick::spreadsheet::SpreadsheetError& failure) {
    cells.refuse(failure.what());
  }
  try {
    const morwick::spreadsheet::Table table = morwick::spreadsheet::read_cell_stream(stream.str());
    // Visit every value, so that a table that reads but does not hold together shows.
    volatile std::size_t text_size = table.text_size();
    (void)text_size;
  } catch (const morwick::spreadsheet::SpreadsheetError&) {
  }
  return 0;
}
