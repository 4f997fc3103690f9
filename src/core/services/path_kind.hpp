// What lies at a path once symbolic links are followed, telling "nothing there" apart
// from a failure of the test itself.
#pragma once

#include <filesystem>

namespace morwick {

enum class PathKind { missing, regular_file, directory, other };

// A missing target, a broken link, a link loop and a path through a non-directory all
// count as missing. Any other failure of the test throws std::filesystem::filesystem_error.
PathKind kind_following_links(const std::filesystem::path& path);

inline bool exists_following_links(const std::filesystem::path& path) {
  return kind_following_links(path) != PathKind::missing;
}

}  // namespace morwick
