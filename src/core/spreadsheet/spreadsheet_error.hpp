// The failure of a spreadsheet reader or writer, with a text for the diagnostic line.
#pragma once

#include <stdexcept>
#include <string>

namespace morwick::spreadsheet {

class SpreadsheetError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace morwick::spreadsheet
