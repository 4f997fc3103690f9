/*
 * Keeps copies in one round from overwriting each other: choose() looks a name up by its key, and
 * mark_written() records which source wrote it. choose() reserves nothing, so a written name must
 * be marked before the next one is chosen.
 */
#include "copy_name_registry.hpp"

#include "unicode_text.hpp"
#include "utf8_path.hpp"

namespace morwick {

std::string CopyNameRegistry::_key(const std::string& name) {
#ifdef _WIN32
  return to_lower_unicode(name);
#else
  return name;
#endif
}

std::string CopyNameRegistry::choose(const std::string& copy_name, const std::string& source_path) const {
  const auto taken = written_.find(_key(copy_name));
  if (taken == written_.end() || taken->second == source_path) return copy_name;
  const std::filesystem::path name = path_from_utf8(copy_name);
  const std::string stem = path_to_utf8(name.stem());
  const std::string extension = path_to_utf8(name.extension());
  // written_ is finite, so some number is free and the loop ends.
  for (unsigned long n = 2;; ++n) {
    std::string candidate = stem + " (" + std::to_string(n) + ")" + extension;
    if (!written_.contains(_key(candidate))) return candidate;
  }
}

void CopyNameRegistry::mark_written(const std::string& name, const std::string& source_path) {
  written_.insert_or_assign(_key(name), source_path);
}

}  // namespace morwick
