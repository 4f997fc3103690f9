// The entries of one folder, listed the same way on every system. On Windows the listing
// goes through the folder's \\?\ form, so folders deeper than MAX_PATH and names ending in a
// dot or a space are listed like any other (the C runtime's opendir takes neither).
#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace morwick {

// What the listing itself tells of an entry; a link is not followed.
enum class EntryKind { file, directory, link, other, unknown };

struct DirectoryEntry {
  std::string name;  // UTF-8, as stored
  EntryKind kind;
  std::error_code kind_error;  // why the kind is unknown
};

// The entries of folder, without "." and "..", in the system's order. ec tells a folder that
// cannot be listed, or a listing that broke off; the entries read before that are kept.
std::vector<DirectoryEntry> list_directory(const std::filesystem::path& folder, std::error_code& ec);

}  // namespace morwick
