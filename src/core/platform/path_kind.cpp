/*
 * Tells what kind of thing a path leads to, and under which name a file is stored.
 */
#include "path_kind.hpp"

#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

#include "utf8_path.hpp"

namespace fs = std::filesystem;

namespace morwick {

PathKind kind_following_links(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(system_path(path), ec);
  if (ec) {
    // A dangling link, a path that runs through a regular file and a loop of links all count as
    // missing; other errors, such as denied access, throw.
    if (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory ||
        ec == std::errc::too_many_symbolic_link_levels) {
      return PathKind::missing;
    }
    throw fs::filesystem_error("cannot examine path", path, ec);
  }
  switch (status.type()) {
    case fs::file_type::not_found:
      return PathKind::missing;
    case fs::file_type::regular:
      return PathKind::regular_file;
    case fs::file_type::directory:
      return PathKind::directory;
    default:
      return PathKind::other;
  }
}

std::string stored_file_name(const fs::path& path) {
#ifdef _WIN32
  WIN32_FIND_DATAW found;
  // The directory entry carries the stored letter case, so a search for readme.txt can return
  // README.TXT.
  const HANDLE search = FindFirstFileW(system_path(path).c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    FindClose(search);
    return path_to_utf8(fs::path(found.cFileName));
  }
#endif
  // On Windows this is the fallback when the search fails: the name as the caller spelled it.
  return path_to_utf8(path.filename());
}

}  // namespace morwick
