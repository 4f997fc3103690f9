/*
 * Asks the operating system for a file's identity, size and modification time in a single query,
 * with one implementation for Windows and one for POSIX. Each fills the same FileFacts, and on
 * failure returns an empty optional with the system's code in ec. The UTF-8 and identity-only
 * lookups are thin layers over that query and keep no state.
 */
#include "platform/file_identity.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>

#include <cerrno>
#endif

#include "platform/utf8_path.hpp"

namespace morwick {

#ifdef _WIN32

std::optional<FileFacts> file_facts(const std::filesystem::path& path, std::error_code& ec) {
  // FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened too; no access right is needed for
  // the information asked for.
  HANDLE handle = CreateFileW(system_path(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    ec = std::error_code(static_cast<int>(GetLastError()), std::system_category());
    return std::nullopt;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const BOOL ok = GetFileInformationByHandle(handle, &info);
  // Read before CloseHandle, which may overwrite the thread's last error.
  const DWORD error = GetLastError();
  CloseHandle(handle);
  if (!ok) {
    ec = std::error_code(static_cast<int>(error), std::system_category());
    return std::nullopt;
  }
  ec.clear();
  FileFacts facts;
  facts.identity.device = info.dwVolumeSerialNumber;
  // Widened before the shift, since shifting a 32-bit value by 32 is undefined. High 1 and low 5
  // give 4294967301.
  facts.identity.file = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  facts.size = (static_cast<std::uintmax_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  const std::uint64_t ticks =
      (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime;
  facts.modified_ns = static_cast<std::int64_t>(ticks) * 100;  // 100 ns ticks since 1601: only compared
  return facts;
}

#else

namespace {

// Takes a plain C string so that both public lookups can share it without a path being built.
std::optional<FileFacts> file_facts_of(const char* path, std::error_code& ec) {
  struct stat status {};
  if (::stat(path, &status) != 0) {
    ec = std::error_code(errno, std::generic_category());
    return std::nullopt;
  }
  // Drops any error left in ec by an earlier call.
  ec.clear();
  FileFacts facts;
  facts.identity.device = static_cast<std::uint64_t>(status.st_dev);
  facts.identity.file = static_cast<std::uint64_t>(status.st_ino);
  facts.size = static_cast<std::uintmax_t>(status.st_size);
  // 2 s and 5 ns give 2000000005; the cast makes the multiplication 64-bit even where time_t is
  // narrower.
  facts.modified_ns = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
  return facts;
}

}  // namespace

std::optional<FileFacts> file_facts(const std::filesystem::path& path, std::error_code& ec) {
  return file_facts_of(path.c_str(), ec);
}

#endif

std::optional<FileFacts> file_facts_at(const std::string& utf8_path, std::error_code& ec) {
#ifdef _WIN32
  return file_facts(path_from_utf8(utf8_path), ec);
#else
  return file_facts_of(utf8_path.c_str(), ec);  // the system's narrow form is UTF-8 here
#endif
}

// The error code is dropped here, so a missing file and an unreadable one look alike to the
// caller.
std::optional<FileIdentity> file_identity(const std::filesystem::path& path) {
  std::error_code ec;
  const std::optional<FileFacts> facts = file_facts(path, ec);
  if (!facts) return std::nullopt;
  return facts->identity;
}

}  // namespace morwick
