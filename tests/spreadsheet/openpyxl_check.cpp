/*
 * Runs a short python script on a workbook and returns what it printed, or nothing where python or
 * openpyxl cannot be used. A trial import goes first, so that a missing library is told apart from
 * a workbook that openpyxl fails to read.
 */
#include "openpyxl_check.hpp"

#include <stdexcept>

#include "platform/utf8_path.hpp"
#include "support/run_program.hpp"

namespace morwick::testing {
namespace {

constexpr const char* kScript =
    "import sys, openpyxl\n"
    "book = openpyxl.load_workbook(sys.argv[1])\n"
    "print(len(book.worksheets))\n"
    "for row in book.worksheets[0].iter_rows():\n"
    "    print(' | '.join('-' if c.value is None else type(c.value).__name__ + ':' + str(c.value) for c in row))\n";

}  // namespace

std::optional<std::string> openpyxl_dump(const std::filesystem::path& workbook) {
#ifdef _WIN32
  (void)workbook;
  return std::nullopt;
#else
  try {
    if (run_program(MORWICK_TEST_PYTHON, {"-c", "import openpyxl"}).exit_code != 0) return std::nullopt;
  } catch (const std::runtime_error&) {
    return std::nullopt;  // no python3 at all
  }
  // The path is passed as sys.argv[1], so it needs no quoting inside the script.
  const ProgramResult dump = run_program(MORWICK_TEST_PYTHON, {"-c", kScript, path_to_utf8(workbook)});
  // A failure shows in the comparison, with python's own words.
  return dump.standard_output + dump.standard_error;
#endif
}

}  // namespace morwick::testing
