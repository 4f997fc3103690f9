#include "text/caseless_text_list.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morwick {
namespace {

// Names a folder of a file system that tells letter case apart may hold side by side.
TEST(CaselessTextList, FindsAndCountsTextsButForLetterCase) {
  const std::vector<std::string> texts = {"a (5).xml", "Выписка.XML", "A (5).XML", "b.xml", "выписка.xml", "a (5).xml"};
  CaselessTextList list;
  list.reserve(2);  // grows past it
  for (const std::string& text : texts) list.add(text);
  ASSERT_EQ(list.size(), texts.size());

  struct Case {
    std::string_view text;
    std::optional<std::size_t> first;
    std::size_t count;
  };
  for (const Case& c : {Case{"a (5).xml", 0, 3}, Case{"A (5).xml", 0, 3}, Case{"ВЫПИСКА.xml", 1, 2},
                        Case{"B.XML", 3, 1}, Case{"c.xml", std::nullopt, 0}, Case{"a (5).xm", std::nullopt, 0}}) {
    EXPECT_EQ(list.find(c.text), c.first) << c.text;
    EXPECT_EQ(list.count(c.text), c.count) << c.text;
    EXPECT_EQ(list.contains(c.text), c.first.has_value()) << c.text;
  }
  EXPECT_EQ(list[2], "A (5).XML");
}

// Enough names to grow the index several times: each is still found, and counted once.
TEST(CaselessTextList, HoldsManyTexts) {
  std::vector<std::string> texts;
  for (int i = 0; i < 3000; ++i) texts.push_back("21_04_0501002_" + std::to_string(i) + "_Выписка.xml");
  CaselessTextList list;
  for (const std::string& text : texts) list.add(text);
  for (std::size_t i = 0; i < texts.size(); i += 97) {
    EXPECT_EQ(list.find(texts[i]), i);
    EXPECT_EQ(list.count(texts[i]), 1u);
  }
  EXPECT_FALSE(CaselessTextList().contains("a"));
  EXPECT_EQ(CaselessTextList().count("a"), 0u);
}

}  // namespace
}  // namespace morwick
