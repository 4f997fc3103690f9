// Texts kept side by side in blocks that never move, for tables that hold many short texts as
// views: one allocation for many texts, and each view stays valid as more are added and when
// the arena itself moves.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace morwick {

class TextArena {
 public:
  TextArena() = default;
  TextArena(TextArena&& other) noexcept;
  TextArena& operator=(TextArena&& other) noexcept;

  // A copy of text, kept as long as the arena.
  std::string_view keep(std::string_view text);

  // Room for up to size bytes, to be written and then kept with keep_written; until then the
  // room is not kept, and the next call gives it again.
  char* room(std::size_t size);
  // The first size bytes of the last room given, kept as long as the arena.
  std::string_view keep_written(std::size_t size);

 private:
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* free_ = nullptr;  // in the last block
  std::size_t left_ = 0;  // bytes free at free_
};

}  // namespace morwick
