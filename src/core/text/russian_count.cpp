/*
 * Chooses a word form by the count's last two digits.
 */
#include "text/russian_count.hpp"

namespace morwick {

std::string count_with_word(std::size_t count, std::string_view one, std::string_view few, std::string_view many) {
  const std::size_t last_two = count % 100;
  const std::size_t last = count % 10;
  std::string_view word = many;
  // 11 to 14 keep many whatever their last digit: 112 gives many, 122 few.
  if (last_two < 11 || last_two > 14) {
    if (last == 1) {
      word = one;
    } else if (last >= 2 && last <= 4) {
      word = few;
    }
  }
  return std::to_string(count) + " " + std::string(word);
}

}  // namespace morwick
