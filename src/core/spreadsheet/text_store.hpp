// The texts of a table, packed one after another into large blocks so that a long list
// costs little more than its characters: no allocation, pointer or capacity per cell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace morwick::spreadsheet {

class TextStore {
 public:
  // Names one stored text; cells that hold the same text may share it.
  using Id = std::uint64_t;
  static constexpr Id kEmpty = ~Id{0};

  TextStore() = default;
  TextStore(TextStore&&) noexcept = default;
  TextStore& operator=(TextStore&&) noexcept = default;

  Id add(std::string_view text);
  // The text, followed in memory by a NUL (C libraries can take view().data()).
  std::string_view view(Id id) const;

  // Bytes held in blocks (what the store costs).
  std::size_t allocated_bytes() const { return allocated_; }

 private:
  struct Block {
    std::unique_ptr<char[]> data;
    std::size_t used = 0;
    std::size_t capacity = 0;
  };

  char* _reserve(std::size_t bytes, Id& id);

  static constexpr std::size_t kNoBlock = ~std::size_t{0};

  std::vector<Block> blocks_;
  std::size_t current_ = kNoBlock;  // the block that takes short texts
  std::size_t allocated_ = 0;
};

}  // namespace morwick::spreadsheet
