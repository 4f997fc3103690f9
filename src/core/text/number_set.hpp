// A set of cadastral numbers. std::set of UTF-8 text iterates in code-point order,
// which is the order in which numbers are shown to people.
#pragma once

#include <set>
#include <string>

namespace morwick {

using NumberSet = std::set<std::string, std::less<>>;

}  // namespace morwick
