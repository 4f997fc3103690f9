#include "utf8_path.hpp"

namespace morwick {

std::filesystem::path path_from_utf8(std::string_view utf8_text) {
  return std::filesystem::path(std::u8string(utf8_text.begin(), utf8_text.end()));
}

std::string path_to_utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string file_name_of(std::string_view utf8_path) { return path_to_utf8(path_from_utf8(utf8_path).filename()); }

}  // namespace morwick
