// The streams of an OLE compound file (the container of a .xls workbook), read from its bytes
// with every sector number, chain and size checked against the file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morwick::spreadsheet {

class CompoundFile {
 public:
  // Nothing is read until a stream is asked for.
  explicit CompoundFile(std::string_view bytes) : bytes_(bytes) {}

  // The bytes of the stream of the root storage named name (ASCII, compared without letter
  // case), or nothing when the file holds none or its structure is damaged.
  std::optional<std::string> stream(std::string_view name) const;

 private:
  struct Layout;
  std::optional<Layout> _layout() const;

  std::string_view bytes_;
};

}  // namespace morwick::spreadsheet
