// Names compared as their full Unicode lower-casing compares them (to_lower_unicode), without
// building the lowered text: the keys of the tables of copy names, which a run looks up for
// each of its copies. Both are transparent, so that a table keyed on strings is searched with
// a string_view.
#pragma once

#include <cstddef>
#include <string_view>

namespace morwick {

struct CaselessHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const;
};

struct CaselessEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const;
};

}  // namespace morwick
