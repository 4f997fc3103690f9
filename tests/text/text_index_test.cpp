/*
 * Checks an index that finds a text's place in a list kept outside it. The tests own the texts and
 * pass a callback that turns a place back into its text, so list and index must stay in step: a
 * text goes into both or neither.
 */
#include "text/text_index.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morwick {
namespace {

struct IndexedTexts {
  std::vector<std::string> texts;
  TextIndex index;

  auto text_at() const {
    // The view points into texts, so it holds only until that vector next changes.
    return [this](std::size_t place) { return std::string_view(texts[place]); };
  }
  bool add(std::string text) {
    texts.push_back(std::move(text));
    // The text is pushed first so that its place, size() - 1, already resolves through text_at.
    if (index.add_if_absent(texts.back(), texts.size() - 1, text_at())) return true;
    texts.pop_back();
    return false;
  }
};

// Enough texts to grow the index several times and to share first slots.
TEST(TextIndex, FindsEveryTextAddedAcrossGrowth) {
  IndexedTexts indexed;
  for (int i = 0; i < 5000; ++i) ASSERT_TRUE(indexed.add("21:04:0501002:" + std::to_string(i)));
  EXPECT_EQ(indexed.index.size(), 5000u);
  for (std::size_t i = 0; i < indexed.texts.size(); ++i) {
    EXPECT_EQ(indexed.index.find(indexed.texts[i], indexed.text_at()), i);
  }
  // 5000 is one past the last number added; the others are a bare prefix and a trailing space.
  for (const std::string absent : {"", "21:04:0501002:5000", "21:04:0501002:", "21:04:0501002:1 "}) {
    EXPECT_FALSE(indexed.index.find(absent, indexed.text_at())) << absent;
  }
}

TEST(TextIndex, TakesEachTextOnce) {
  IndexedTexts indexed;
  EXPECT_TRUE(indexed.add("a"));
  EXPECT_TRUE(indexed.add(""));
  EXPECT_FALSE(indexed.add("a"));
  EXPECT_FALSE(indexed.add(""));
  EXPECT_TRUE(indexed.add("A"));  // letter case counts
  EXPECT_EQ(indexed.index.size(), 3u);
  // The refused repeats were popped, so "A" got place 2, not 4.
  EXPECT_EQ(indexed.index.find("A", indexed.text_at()), 2u);
}

TEST(TextIndex, AnEmptyOrClearedIndexFindsNothing) {
  IndexedTexts indexed;
  EXPECT_FALSE(indexed.index.find("a", indexed.text_at()));
  indexed.add("a");
  indexed.index.clear();
  EXPECT_FALSE(indexed.index.find("a", indexed.text_at()));
  EXPECT_EQ(indexed.index.size(), 0u);
}

// Reserving first places the texts as adding them one by one does.
TEST(TextIndex, ReservedRoomHoldsAsManyTexts) {
  IndexedTexts indexed;
  indexed.index.reserve(1000, indexed.text_at());
  for (int i = 0; i < 1000; ++i) indexed.add("n" + std::to_string(i));
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(indexed.index.find("n" + std::to_string(i), indexed.text_at()), i);
}

}  // namespace
}  // namespace morwick
