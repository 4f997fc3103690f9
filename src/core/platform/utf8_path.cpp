#include "platform/utf8_path.hpp"

#include "platform/last_path_component.hpp"

namespace morwick {
namespace {

#ifdef _WIN32
// Windows refuses paths of MAX_PATH (260) characters and more unless the program is
// long-path aware and the system allows it, or the path has the \\?\ form, which every
// Windows 10 takes: absolute, normalized, with backslashes only.
constexpr std::wstring_view kLongPrefix = LR"(\\?\)";
constexpr std::wstring_view kLongUncPrefix = LR"(\\?\UNC\)";

bool is_separator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The absolute form of a path that is not absolute, resolved lexically: Win32's own
// resolution (GetFullPathNameW, and so std::filesystem::absolute) drops trailing dots and
// spaces from names, which would name another folder than the one given.
std::filesystem::path lexically_absolute(const std::filesystem::path& path) {
  if (path.has_root_name() && !path.has_root_directory()) {
    // "D:folder": relative to the current folder of drive D, which "D:" alone names.
    std::wstring drive_folder = std::filesystem::absolute(path.root_name()).native();
    while (drive_folder.size() > 3 && is_separator(drive_folder.back())) drive_folder.pop_back();  // "D:\\" stays
    if (path.relative_path().empty()) return drive_folder;
    return std::filesystem::path(drive_folder) / path.relative_path();
  }
  const std::filesystem::path current = std::filesystem::current_path();
  if (path.has_root_directory()) return current.root_name() / path;  // "\folder": on the current drive
  return current / path;
}

bool is_unc(const std::wstring& text) { return text.size() > 2 && is_separator(text[0]) && is_separator(text[1]); }

// The text form shows paths as people write them, without the \\?\ prefix.
std::wstring without_long_prefix(const std::wstring& text) {
  if (text.starts_with(kLongUncPrefix)) return LR"(\\)" + text.substr(kLongUncPrefix.size());
  if (text.starts_with(kLongPrefix)) return text.substr(kLongPrefix.size());
  return text;
}
#endif

}  // namespace

#ifdef _WIN32
std::filesystem::path system_path(const std::filesystem::path& path) {
  std::wstring text = path.native();
  for (wchar_t& c : text) {
    if (c == L'/') c = L'\\';
  }
  if (text.empty() || text.starts_with(kLongPrefix)) return std::filesystem::path(text);
  if (is_unc(text)) {
    // The C++ library does not take "\\server" as a root: the share is normalized as a
    // relative path and the prefix put before it.
    std::wstring share = std::filesystem::path(text.substr(2)).lexically_normal().make_preferred().native();
    while (!share.empty() && is_separator(share.back())) share.pop_back();
    return std::filesystem::path(std::wstring(kLongUncPrefix) + share);
  }
  std::filesystem::path absolute(text);
  if (!(absolute.has_root_name() && absolute.has_root_directory())) absolute = lexically_absolute(absolute);
  std::wstring normal = absolute.lexically_normal().make_preferred().native();
  // A trailing separator names the same folder; the \\?\ form would keep it as part of the name.
  const std::size_t root_size = std::filesystem::path(normal).root_path().native().size();
  while (normal.size() > root_size && is_separator(normal.back())) normal.pop_back();
  // A drive's root is short and has no name to lose; the C runtime's stat (and so the C++
  // library's status) refuses its \\?\ form.
  if (normal.size() == root_size) return std::filesystem::path(normal);
  return std::filesystem::path(std::wstring(kLongPrefix) + normal);
}
#else
std::filesystem::path system_path(const std::filesystem::path& path) { return path; }
#endif

std::filesystem::path path_from_utf8(std::string_view utf8_text) {
#ifdef _WIN32
  return std::filesystem::path(std::u8string(utf8_text.begin(), utf8_text.end()));
#else
  // The native narrow form is UTF-8 here: taken as it is, without a copy on the way.
  return std::filesystem::path(utf8_text);
#endif
}

std::filesystem::path folder_from_utf8(std::string_view utf8_text) {
  std::filesystem::path path = path_from_utf8(utf8_text);
#ifdef _WIN32
  if (path.has_root_name() && !path.has_root_directory() && !is_unc(path.native())) return lexically_absolute(path);
#endif
  return path;
}

std::string system_path_text(const std::filesystem::path& path) {
  const std::u8string text = system_path(path).u8string();
  return std::string(text.begin(), text.end());
}

std::filesystem::path absolute_path_from_utf8(std::string_view utf8_text) {
#ifdef _WIN32
  return system_path(std::filesystem::path(std::u8string(utf8_text.begin(), utf8_text.end())));
#else
  return std::filesystem::absolute(path_from_utf8(utf8_text));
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

std::string utf8_path_text(std::string utf8_path) {
#ifdef _WIN32
  return path_to_utf8(path_from_utf8(utf8_path));
#else
  return utf8_path;
#endif
}

// The same as the path type's file name, without building the path: a run asks it of every copy.
std::string file_name_of(std::string_view utf8_path) { return last_path_component(utf8_path); }

}  // namespace morwick
