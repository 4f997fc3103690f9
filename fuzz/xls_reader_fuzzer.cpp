// Fuzzes the .xls reader (FreeXL underneath): any bytes must end in a table or a
// SpreadsheetError, never in a crash, a leak or a hang. FreeXL opens workbooks only by
// path, so each input goes through one scratch file of this process.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "spreadsheet/spreadsheet_error.hpp"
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
