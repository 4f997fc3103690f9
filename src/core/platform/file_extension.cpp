/*
 * Compares the end of the name byte by byte with the extension, folding only the name's A to Z, so
 * "A.XML" matches ".xml".
 */
#include "platform/file_extension.hpp"

namespace morwick {

bool has_extension(std::string_view name, std::string_view extension) {
  if (name.size() < extension.size()) return false;
  const std::string_view tail = name.substr(name.size() - extension.size());
  for (std::size_t i = 0; i < tail.size(); ++i) {
    const char c = tail[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != extension[i]) return false;
  }
  return true;
}

}  // namespace morwick
