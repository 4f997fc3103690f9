// A cell of a list's column of numbers that holds no number: passed over, and told.
#pragma once

#include <cstddef>
#include <string>

namespace morwick {

struct PassedOverCell {
  std::size_t row;   // as the sheet numbers it, from 1
  std::string text;  // shortened past 100 characters
  friend bool operator==(const PassedOverCell&, const PassedOverCell&) = default;
};

}  // namespace morwick
