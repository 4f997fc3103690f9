#include "platform/last_path_component.hpp"

namespace morwick {
namespace {

bool is_windows_separator(char c) { return c == '\\' || c == '/'; }

// Length of the drive at the start of a Windows path: "C:", or "\\server\share" for a
// network path (the share name belongs to the drive), or 0.
std::size_t windows_drive_length(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':') return 2;
  if (path.size() >= 3 && is_windows_separator(path[0]) && is_windows_separator(path[1]) &&
      !is_windows_separator(path[2])) {
    std::size_t separators = 0;
    for (std::size_t i = 2; i < path.size(); ++i) {
      if (is_windows_separator(path[i]) && ++separators == 2) return i;
    }
    return path.size();
  }
  return 0;
}

}  // namespace

std::string last_path_component(std::string_view path_text, PathRules rules) {
  return std::string(last_path_component_view(path_text, rules));
}

std::string_view last_path_component_view(std::string_view path_text, PathRules rules) {
  if (rules == PathRules::posix) {
    const std::size_t slash = path_text.rfind('/');
    return slash == std::string_view::npos ? path_text : path_text.substr(slash + 1);
  }
  std::string_view rest = path_text.substr(windows_drive_length(path_text));
  const std::size_t separator = rest.find_last_of("\\/");
  if (separator != std::string_view::npos) rest.remove_prefix(separator + 1);
  return rest;
}

}  // namespace morwick
