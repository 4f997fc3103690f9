// A count with its word in the form Russian gives it.
#include "text/russian_count.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace morwick {
namespace {

TEST(RussianCount, TakesTheFormTheLastDigitsAsk) {
  const struct {
    std::size_t count;
    const char* text;
  } cases[] = {{0, "0 номеров"},     {1, "1 номер"},     {2, "2 номера"},       {4, "4 номера"},  {5, "5 номеров"},
               {11, "11 номеров"},   {12, "12 номеров"}, {14, "14 номеров"},    {21, "21 номер"}, {22, "22 номера"},
               {111, "111 номеров"}, {101, "101 номер"}, {1000, "1000 номеров"}};
  for (const auto& c : cases) EXPECT_EQ(count_with_word(c.count, "номер", "номера", "номеров"), c.text) << c.count;
}

}  // namespace
}  // namespace morwick
