/*
 * Asks the operating system for a file's hard link count and for the message a missing path gives.
 * A failed count throws, while the failed lookup is the wanted result of the second, so its error
 * is returned as text.
 */
#include "file_checks.hpp"

#include <system_error>

#include "platform/file_identity.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace morwick::testing {

std::uintmax_t link_count(const fs::path& path) {
#ifdef _WIN32
  // Zero access asks for metadata only, and the backup flag lets a directory be opened too.
  const HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  BY_HANDLE_FILE_INFORMATION information{};
  const bool known = file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &information);
  // Read before CloseHandle, which could replace the thread's last error.
  const std::error_code ec(static_cast<int>(GetLastError()), std::system_category());
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  if (!known) throw fs::filesystem_error("cannot count the links", path, ec);
  return information.nNumberOfLinks;
#else
  return fs::hard_link_count(path);
#endif
}

std::string missing_path_text(const fs::path& path) {
  std::error_code ec;
  file_facts(path, ec);
  return ec.message();
}

}  // namespace morwick::testing
