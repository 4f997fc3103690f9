#include "text/text_arena.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

namespace morwick {
namespace {

// Large enough that a record of many thousand names takes few blocks, small enough that a
// table of a few names costs little; a text longer than a block gets a block of its own.
constexpr std::size_t kBlockSize = std::size_t{64} << 10;

}  // namespace

TextArena::TextArena(TextArena&& other) noexcept
    : blocks_(std::move(other.blocks_)),
      free_(std::exchange(other.free_, nullptr)),
      left_(std::exchange(other.left_, 0)) {
  other.blocks_.clear();
}

TextArena& TextArena::operator=(TextArena&& other) noexcept {
  if (this == &other) return *this;
  blocks_ = std::move(other.blocks_);
  other.blocks_.clear();
  free_ = std::exchange(other.free_, nullptr);
  left_ = std::exchange(other.left_, 0);
  return *this;
}

char* TextArena::room(std::size_t size) {
  if (size > left_) {
    const std::size_t block_size = std::max(size, kBlockSize);
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(block_size));
    free_ = blocks_.back().get();
    left_ = block_size;
  }
  return free_;
}

std::string_view TextArena::keep_written(std::size_t size) {
  const std::string_view kept(free_, size);
  free_ += size;
  left_ -= size;
  return kept;
}

std::string_view TextArena::keep(std::string_view text) {
  if (text.empty()) return {};
  std::memcpy(room(text.size()), text.data(), text.size());
  return keep_written(text.size());
}

}  // namespace morwick
