// What lies at a path once symbolic links are followed, telling "nothing there" apart
// from a failure of the test itself. The one answer of the core to "does this path exist".
#pragma once

#include <filesystem>
#include <string>

namespace morwick {

enum class PathKind { missing, regular_file, directory, other };

// A missing target, a broken link, a link loop and a path through a non-directory all
// count as missing. Any other failure of the test (no permission to look) throws
// std::filesystem::filesystem_error; the caller decides what it means for its job.
PathKind kind_following_links(const std::filesystem::path& path);

inline bool exists_following_links(const std::filesystem::path& path) {
  return kind_following_links(path) != PathKind::missing;
}

// The last component of path as the file system stores it: on a system that ignores letter
// case ("REPORT.XML.SIG" found as "report.xml.sig"), its own spelling; elsewhere the name
// itself. Meant for a path known to exist; gives the name itself when it cannot be read.
std::string stored_file_name(const std::filesystem::path& path);

}  // namespace morwick
