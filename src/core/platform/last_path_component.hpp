// The last component of a path given as text, under POSIX or Windows rules, so that
// either can be checked on any platform.
#pragma once

#include <string>
#include <string_view>

namespace morwick {

enum class PathRules { posix, windows };

#ifdef _WIN32
inline constexpr PathRules kPlatformPathRules = PathRules::windows;
#else
inline constexpr PathRules kPlatformPathRules = PathRules::posix;
#endif

// POSIX: the text after the last "/". Windows: the drive ("C:" or "\\server\share") is
// taken off first, then the text after the last "\" or "/". A path that ends in a
// separator gives an empty name.
std::string last_path_component(std::string_view path_text, PathRules rules = kPlatformPathRules);
// The same, as a view of path_text.
std::string_view last_path_component_view(std::string_view path_text, PathRules rules = kPlatformPathRules);

}  // namespace morwick
