/*
 * Locks one program-wide mutex, which the returned lock frees when destroyed.
 */
#include "spreadsheet/xlsx_writer_lock.hpp"

namespace morwick::spreadsheet {

std::unique_lock<std::mutex> hold_xlsx_writer() {
  static std::mutex writer;
  return std::unique_lock<std::mutex>(writer);
}

}  // namespace morwick::spreadsheet
