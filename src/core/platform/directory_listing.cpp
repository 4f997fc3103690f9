#include "platform/directory_listing.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string_view>
#endif

#include "platform/utf8_path.hpp"

namespace fs = std::filesystem;

namespace morwick {

#ifdef _WIN32
namespace {

EntryKind kind_of(const WIN32_FIND_DATAW& found) {
  const DWORD attributes = found.dwFileAttributes;
  // Symbolic links and junctions are links; other reparse points (cloud placeholders,
  // deduplicated files) are what their attributes say.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
      (found.dwReserved0 == IO_REPARSE_TAG_SYMLINK || found.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT)) {
    return EntryKind::link;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EntryKind::directory;
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return EntryKind::other;
  return EntryKind::file;
}

struct FindHandle {
  HANDLE handle;
  ~FindHandle() {
    if (handle != INVALID_HANDLE_VALUE) FindClose(handle);
  }
};

}  // namespace

std::vector<DirectoryEntry> list_directory(const fs::path& folder, std::error_code& ec) {
  ec.clear();
  std::vector<DirectoryEntry> entries;
  std::wstring pattern = system_path(folder).native();
  if (!pattern.ends_with(L'\\')) pattern += L'\\';  // a drive's root ends in one already
  pattern += L'*';
  WIN32_FIND_DATAW found;
  const FindHandle search{FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                           FIND_FIRST_EX_LARGE_FETCH)};
  if (search.handle == INVALID_HANDLE_VALUE) {
    ec.assign(static_cast<int>(GetLastError()), std::system_category());
    return entries;
  }
  do {
    const std::wstring_view name(found.cFileName);
    if (name == L"." || name == L"..") continue;
    entries.push_back({path_to_utf8(fs::path(name)), kind_of(found), {}});
  } while (FindNextFileW(search.handle, &found));
  const DWORD error = GetLastError();
  if (error != ERROR_NO_MORE_FILES) ec.assign(static_cast<int>(error), std::system_category());
  return entries;
}
#else
namespace {

// The listing usually tells the entry's own kind; only file systems that do not tell cost a
// system call (without following a link).
EntryKind kind_of(int folder, const dirent& entry, std::error_code& kind_error) {
  switch (entry.d_type) {
    case DT_LNK:
      return EntryKind::link;
    case DT_DIR:
      return EntryKind::directory;
    case DT_REG:
      return EntryKind::file;
    case DT_UNKNOWN:
      break;
    default:
      return EntryKind::other;
  }
  struct stat status {};
  if (fstatat(folder, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
    kind_error.assign(errno, std::generic_category());
    return EntryKind::unknown;
  }
  if (S_ISLNK(status.st_mode)) return EntryKind::link;
  if (S_ISDIR(status.st_mode)) return EntryKind::directory;
  if (S_ISREG(status.st_mode)) return EntryKind::file;
  return EntryKind::other;
}

struct FolderStream {
  DIR* stream;
  ~FolderStream() {
    if (stream != nullptr) closedir(stream);
  }
};

}  // namespace

// Through the C library's own listing: std::filesystem's iterator builds a whole path object
// for every entry, of which only the name is wanted.
std::vector<DirectoryEntry> list_directory(const fs::path& folder, std::error_code& ec) {
  ec.clear();
  std::vector<DirectoryEntry> entries;
  const FolderStream listing{opendir(folder.c_str())};
  if (listing.stream == nullptr) {
    ec.assign(errno, std::generic_category());
    return entries;
  }
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(listing.stream);
    if (entry == nullptr) break;
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    std::error_code kind_error;
    const EntryKind kind = kind_of(dirfd(listing.stream), *entry, kind_error);
    entries.push_back({std::string(name), kind, kind_error});
  }
  if (errno != 0) ec.assign(errno, std::generic_category());
  return entries;
}
#endif

}  // namespace morwick
