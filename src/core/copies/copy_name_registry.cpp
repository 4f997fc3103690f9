/*
 * Gives each source a copy name that no other source holds in this round, using a hash index over
 * the list of written names. Choosing a name does not reserve it: the caller has to call
 * mark_written before choosing for the next source.
 */
#include "copies/copy_name_registry.hpp"

#include "copies/fitting_copy_name.hpp"

namespace morwick {

std::string CopyNameRegistry::choose(std::string_view number, std::string_view source_name,
                                     std::string_view source_path, std::size_t limit,
                                     const std::function<bool(std::string_view name)>& may_take) const {
  for (unsigned long n = 1;; ++n) {
    std::string candidate = fitting_copy_name(number, source_name, n, limit);
    // The registry is asked first, so may_take sees only names still free in this round.
    if (!free_for(name_of(candidate), source_path)) continue;
    if (!may_take || may_take(candidate)) return candidate;
  }
}

std::optional<std::size_t> CopyNameRegistry::_find(const Name& name) const {
  // Different names can share a hash, so the texts are compared too.
  return index_.find_hashed(name.hash,
                            [&](std::size_t place) { return CaselessEqual{}(written_[place].name.text, name.text); });
}

bool CopyNameRegistry::free_for(const Name& name, std::string_view source_path) const {
  const std::optional<std::size_t> taken = _find(name);
  return !taken || written_[*taken].source_path == source_path;
}

void CopyNameRegistry::mark_written(const Name& name, std::string_view source_path) {
  if (const std::optional<std::size_t> taken = _find(name)) {
    // The entry keeps its first spelling and its hash, so the index stays valid.
    written_[*taken].source_path = source_path;
    return;
  }
  written_.push_back({name, source_path});
  // Added after the push, so the place already exists when its hash is asked for.
  index_.add_hashed(name.hash, written_.size() - 1, [&](std::size_t place) { return written_[place].name.hash; });
}

void CopyNameRegistry::reserve(std::size_t count) {
  written_.reserve(count);
  index_.reserve_hashed(count, [&](std::size_t place) { return written_[place].name.hash; });
}

}  // namespace morwick
