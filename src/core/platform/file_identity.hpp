// Which file a path names, as the file system itself tells files apart: two paths name
// the same file exactly when their identities are equal (hard links, links to files,
// a folder reached by two paths).
#pragma once

#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace morwick {

struct FileIdentity {
  std::uint64_t device = 0;  // device number on POSIX, volume serial number on Windows
  std::uint64_t file = 0;    // inode number on POSIX, file ID on Windows

  friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};

// What a stat of the file gives besides its identity: enough to tell a changed file.
struct FileFacts {
  FileIdentity identity;
  std::uintmax_t size = 0;
  std::int64_t modified_ns = 0;  // last modification, nanoseconds since the epoch
};

// Whether a and b are one file in one state: the same identity, size and modification time.
inline bool same_file_state(const FileFacts& a, const FileFacts& b) {
  return a.identity == b.identity && a.size == b.size && a.modified_ns == b.modified_ns;
}

// The facts of what path names after following links; std::nullopt with ec set when it
// cannot be examined (ec is no_such_file_or_directory when nothing is there).
std::optional<FileFacts> file_facts(const std::filesystem::path& path, std::error_code& ec);
// The same for a path given as UTF-8 text, without building the path where the system takes
// the text as it is: a re-run looks at each of its copies.
std::optional<FileFacts> file_facts_at(const std::string& utf8_path, std::error_code& ec);

// The identity alone, or std::nullopt when the path cannot be examined.
std::optional<FileIdentity> file_identity(const std::filesystem::path& path);

}  // namespace morwick
