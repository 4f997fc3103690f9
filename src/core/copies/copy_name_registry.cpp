/*
 * Finds a free copy name by trying n = 1, 2, 3 and so on until one passes both tests, the round's
 * own names and may_take. choose reserves nothing: mark_written has to follow before the next
 * choose, or two sources could get one name.
 */
#include "copies/copy_name_registry.hpp"

#include "copies/fitting_copy_name.hpp"
#include "text/unicode_text.hpp"

namespace morwick {

std::string CopyNameRegistry::choose(std::string_view number, std::string_view source_name,
                                     const std::string& source_path, std::size_t limit,
                                     const std::function<bool(std::string_view name)>& may_take) const {
  for (unsigned long n = 1;; ++n) {
    std::string candidate = fitting_copy_name(number, source_name, n, limit);
    const auto taken = written_.find(to_lower_unicode(candidate));
    if (taken != written_.end() && taken->second != source_path) continue;
    if (!may_take || may_take(candidate)) return candidate;
  }
}

void CopyNameRegistry::mark_written(const std::string& name, const std::string& source_path) {
  written_.insert_or_assign(to_lower_unicode(name), source_path);
}

}  // namespace morwick
