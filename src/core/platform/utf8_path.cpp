#include "utf8_path.hpp"

namespace morwick {
namespace {

#ifdef _WIN32
// Windows refuses paths of MAX_PATH (260) characters and more unless the program is
// long-path aware and the system allows it, or the path has the \\?\ form, which every
// Windows 10 takes: absolute, normalized, with backslashes only.
constexpr std::wstring_view kLongPrefix = LR"(\\?\)";
constexpr std::wstring_view kLongUncPrefix = LR"(\\?\UNC\)";
constexpr std::size_t kMaxPath = 260;

std::filesystem::path long_path_form(const std::filesystem::path& path) {
  if (path.native().size() < kMaxPath || !path.is_absolute() || path.native().starts_with(kLongPrefix)) return path;
  std::wstring text = path.lexically_normal().make_preferred().native();
  if (text.starts_with(LR"(\\)")) return std::filesystem::path(std::wstring(kLongUncPrefix) + text.substr(2));
  return std::filesystem::path(std::wstring(kLongPrefix) + text);
}

// The text form shows paths as people write them, without the \\?\ prefix.
std::wstring without_long_prefix(const std::wstring& text) {
  if (text.starts_with(kLongUncPrefix)) return LR"(\\)" + text.substr(kLongUncPrefix.size());
  if (text.starts_with(kLongPrefix)) return text.substr(kLongPrefix.size());
  return text;
}
#endif

}  // namespace

std::filesystem::path path_from_utf8(std::string_view utf8_text) {
  std::filesystem::path path(std::u8string(utf8_text.begin(), utf8_text.end()));
#ifdef _WIN32
  return long_path_form(path);
#else
  return path;
#endif
}

std::string path_to_utf8(const std::filesystem::path& path) {
#ifdef _WIN32
  const std::u8string text = std::filesystem::path(without_long_prefix(path.native())).u8string();
#else
  const std::u8string text = path.u8string();
#endif
  return std::string(text.begin(), text.end());
}

std::string file_name_of(std::string_view utf8_path) { return path_to_utf8(path_from_utf8(utf8_path).filename()); }

}  // namespace morwick
