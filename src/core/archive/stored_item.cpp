/*
 * Turns an item's location into text: display_path walks the file and every step, stored_file_name
 * looks only at the last one.
 */
#include "archive/stored_item.hpp"

#include "platform/utf8_path.hpp"

namespace morwick {

std::filesystem::path StoredItem::file_path() const { return path_from_utf8(file); }

std::string display_path(const StoredItem& item) {
  std::string text = item.file;
  const char separator = static_cast<char>(std::filesystem::path::preferred_separator);
  for (const ArchiveStep& step : item.steps) {
    text += separator;
    // Step paths keep '/' on every platform, so each one is swapped for the platform's separator
    // here.
    for (const char c : step.path) text += c == '/' ? separator : c;
  }
  return text;
}

std::string stored_file_name(const StoredItem& item) {
  if (!item.in_archive()) return file_name_of(item.file);
  const std::string& path = item.steps.back().path;
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace morwick
