// A count followed by its word in the form Russian gives that count.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace morwick {

// "1 номер", "3 номера", "11 номеров", "21 номер": one, few and many are the word's forms.
std::string count_with_word(std::size_t count, std::string_view one, std::string_view few, std::string_view many);

}  // namespace morwick
