// morwick-xls-reader: reads the first worksheet of one .xls workbook and writes its cells
// to standard output as a cell stream (spreadsheet/cell_stream.hpp). Morwick starts it
// beside itself for every .xls list, under limits on memory and time, so that a fault of
// FreeXL on a damaged workbook ends this process only.
//
// Usage: morwick-xls-reader WORKBOOK
// Exit codes: 0 the stream is whole (the cells, or the reason the workbook was refused);
// 1 anything else.
#include <cstdio>
#include <iostream>
#include <new>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "freexl_cells.hpp"
#include "platform/utf8_path.hpp"
#include "spreadsheet/cell_stream.hpp"
#include "spreadsheet/spreadsheet_error.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("Использование: morwick-xls-reader WORKBOOK\n", stderr);
    return 1;
  }
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  std::ios::sync_with_stdio(false);
  morwick::spreadsheet::CellStreamWriter cells(std::cout);
  try {
    morwick::spreadsheet::read_xls_cells(morwick::path_from_utf8(argv[1]), cells);
  } catch (const morwick::spreadsheet::SpreadsheetError& failure) {
    cells.refuse(failure.what());
  } catch (const std::bad_alloc&) {
    cells.refuse("книга .xls слишком велика: на её чтение не хватает памяти");
  }
  std::cout.flush();
  return std::cout ? 0 : 1;
}
