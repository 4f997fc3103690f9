// libxlsxwriter is not made for two workbooks written at once: it takes the time of writing
// through gmtime(), whose result lives in one buffer of the C library. A run may write its
// register and its updated workbook on two threads: each writer holds this while it writes.
#pragma once

#include <mutex>

namespace morwick::spreadsheet {

std::unique_lock<std::mutex> hold_xlsx_writer();

}  // namespace morwick::spreadsheet
