// Texts kept side by side: each view stays valid as more are kept and when the arena moves.
#include "text/text_arena.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace morwick {
namespace {

// Enough texts to fill several blocks, and one longer than a block; under ASan a view into a
// block that moved or was freed fails.
TEST(TextArena, KeepsEveryTextWhereItWasAsMoreComeAndWhenItMoves) {
  std::vector<std::string> texts;
  for (int i = 0; i < 5000; ++i) texts.push_back("21_04_0501002_" + std::to_string(i) + "_Выписка.xml");
  texts.push_back(std::string(200000, 'x'));
  texts.push_back("");

  TextArena arena;
  std::vector<std::string_view> kept;
  for (const std::string& text : texts) kept.push_back(arena.keep(text));
  TextArena moved(std::move(arena));
  TextArena assigned;
  assigned.keep("dropped with the arena it was in");
  assigned = std::move(moved);
  texts.push_back("after the moves");
  kept.push_back(assigned.keep(texts.back()));

  ASSERT_EQ(kept.size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(kept[i], texts[i]);
}

TEST(TextArena, KeepsOfARoomOnlyWhatWasWritten) {
  TextArena arena;
  char* room = arena.room(16);
  std::memcpy(room, "not kept", 8);
  EXPECT_EQ(arena.room(16), room);  // nothing kept: the same room again
  std::memcpy(room, "abcdef", 6);
  const std::string_view written = arena.keep_written(3);
  const std::string_view next = arena.keep("xyz");
  EXPECT_EQ(written, "abc");
  EXPECT_EQ(next, "xyz");
  EXPECT_EQ(next.data(), written.data() + 3);
}

}  // namespace
}  // namespace morwick
