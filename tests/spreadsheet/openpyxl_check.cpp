/*
 * Starts Python with a short inline script that loads a workbook through openpyxl and prints it,
 * and hands the printed text back for tests to compare. The public functions differ only in the
 * script they pass to run_openpyxl(), which also decides whether openpyxl can be used at all.
 */
#include "openpyxl_check.hpp"

#include <stdexcept>

#include "platform/utf8_path.hpp"
#include "support/run_program.hpp"

namespace morwick::testing {
namespace {

// With "-c", sys.argv[0] is "-c" itself, so the workbook's path is argv[1].
constexpr const char* kFirstSheetScript =
    "import sys, openpyxl\n"
    "book = openpyxl.load_workbook(sys.argv[1])\n"
    "print(len(book.worksheets))\n"
    "for row in book.worksheets[0].iter_rows():\n"
    "    print(' | '.join('-' if c.value is None else type(c.value).__name__ + ':' + str(c.value) for c in row))\n";

// The number format is added before the stars, so a bold cell has it inside them: "*int:5 @0.00*".
constexpr const char* kSheetsScript =
    "import sys, openpyxl\n"
    "def show(c):\n"
    "    if c.value is None: return '-'\n"
    "    text = type(c.value).__name__ + ':' + str(c.value)\n"
    "    if c.number_format != 'General': text += ' @' + c.number_format\n"
    "    return '*' + text + '*' if c.font.b else text\n"
    "book = openpyxl.load_workbook(sys.argv[1])\n"
    "for sheet in book.worksheets:\n"
    "    print('[' + sheet.title + '] freeze ' + (sheet.freeze_panes or '-') +\n"
    "          ' | filter ' + (sheet.auto_filter.ref or '-'))\n"
    "    for row in sheet.iter_rows():\n"
    "        print(' | '.join(show(c) for c in row))\n";

// One entry may stand for a run of columns, so its width is spread from min to max. The %g format
// drops trailing zeros: 12.0 prints as 12.
constexpr const char* kWidthsScript =
    "import sys, openpyxl\n"
    "book = openpyxl.load_workbook(sys.argv[1])\n"
    "for sheet in book.worksheets:\n"
    "    widths = {}\n"
    "    for d in sheet.column_dimensions.values():\n"
    "        if d.customWidth:\n"
    "            for i in range(d.min, d.max + 1): widths[i] = d.width\n"
    "    last = max(widths, default=0)\n"
    "    print(sheet.title + ':' + ''.join(' ' + ('%g' % widths[i] if i in widths else '-')\n"
    "                                      for i in range(1, last + 1)))\n";

std::optional<std::string> run_openpyxl(const char* script, const std::filesystem::path& workbook) {
#ifdef _WIN32
  (void)script, (void)workbook;
  return std::nullopt;
#else
  try {
    // Importing openpyxl is tried on its own first. A failure here means there is no reader and
    // gives an empty result, while a later failure of the script is returned as text and so fails
    // the test.
    if (run_program(MORWICK_TEST_PYTHON, {"-c", "import openpyxl"}).exit_code != 0) return std::nullopt;
  } catch (const std::runtime_error&) {
    return std::nullopt;  // no python3 at all
  }
  const ProgramResult dump = run_program(MORWICK_TEST_PYTHON, {"-c", script, path_to_utf8(workbook)});
  // A failure shows in the comparison, with python's own words.
  return dump.standard_output + dump.standard_error;
#endif
}

}  // namespace

std::optional<std::string> openpyxl_dump(const std::filesystem::path& workbook) {
  return run_openpyxl(kFirstSheetScript, workbook);
}

std::optional<std::string> openpyxl_dump_sheets(const std::filesystem::path& workbook) {
  return run_openpyxl(kSheetsScript, workbook);
}

std::optional<std::string> openpyxl_column_widths(const std::filesystem::path& workbook) {
  return run_openpyxl(kWidthsScript, workbook);
}

}  // namespace morwick::testing
