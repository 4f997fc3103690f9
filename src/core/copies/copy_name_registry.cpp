#include "copies/copy_name_registry.hpp"

#include "copies/fitting_copy_name.hpp"

namespace morwick {

std::string CopyNameRegistry::choose(std::string_view number, std::string_view source_name,
                                     std::string_view source_path, std::size_t limit,
                                     const std::function<bool(std::string_view name)>& may_take) const {
  for (unsigned long n = 1;; ++n) {
    std::string candidate = fitting_copy_name(number, source_name, n, limit);
    if (!free_for(name_of(candidate), source_path)) continue;
    if (!may_take || may_take(candidate)) return candidate;
  }
}

bool CopyNameRegistry::free_for(const Name& name, std::string_view source_path) const {
  const auto taken = written_.find(name);
  return taken == written_.end() || taken->second == source_path;
}

void CopyNameRegistry::mark_written(const Name& name, std::string_view source_path) {
  const auto [entry, added] = written_.try_emplace(name, source_path);
  if (!added) entry->second = source_path;
}

}  // namespace morwick
