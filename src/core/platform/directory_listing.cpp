#include "directory_listing.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

#include "utf8_path.hpp"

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
std::vector<DirectoryEntry> list_directory(const fs::path& folder, std::error_code& ec) {
  std::vector<DirectoryEntry> entries;
  fs::directory_iterator it(folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    // The listing usually tells the entry's own kind (the entry's is_ calls use it; its
    // symlink_status would ask the system again); only file systems that do not tell cost a
    // system call.
    std::error_code kind_error;
    const fs::directory_entry& entry = *it;
    EntryKind kind = EntryKind::other;
    if (entry.is_symlink(kind_error)) {
      kind = EntryKind::link;
    } else if (!kind_error && entry.is_directory(kind_error)) {
      kind = EntryKind::directory;
    } else if (!kind_error && entry.is_regular_file(kind_error)) {
      kind = EntryKind::file;
    }
    if (kind_error) kind = EntryKind::unknown;
    entries.push_back({path_to_utf8(it->path().filename()), kind, kind_error});
  }
  return entries;
}
#endif

}  // namespace morwick
