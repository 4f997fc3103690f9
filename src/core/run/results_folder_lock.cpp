/*
 * Opens or creates the lock file, asks the system for an exclusive lock on it without waiting, and
 * hands the open handle to the returned object. From then on the handle is the lock: closing it
 * gives the folder up. held_ tells which object owns the handle, so a move passes it on and the
 * moved-from object closes nothing. A lock held elsewhere gives an empty optional, while other
 * failures throw with the system's error code.
 */
#include "results_folder_lock.hpp"

#include <cerrno>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include "utf8_path.hpp"

namespace fs = std::filesystem;

namespace morwick {

#ifdef _WIN32

std::optional<ResultsFolderLock> ResultsFolderLock::try_acquire(const fs::path& results_directory) {
  const fs::path lock_path = results_directory / path_from_utf8(kFileName);
  HANDLE file = CreateFileW(system_path(lock_path).c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    throw fs::filesystem_error("cannot open the lock file", lock_path,
                               std::error_code(static_cast<int>(GetLastError()), std::system_category()));
  }
  // Offset 0 with both length words at MAXDWORD covers the largest range, so even an empty file
  // can be locked.
  OVERLAPPED whole_file{};
  if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole_file)) {
    // Read before CloseHandle, which may replace the last error.
    const DWORD error = GetLastError();
    CloseHandle(file);
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return std::nullopt;
    throw fs::filesystem_error("cannot lock the lock file", lock_path,
                               std::error_code(static_cast<int>(error), std::system_category()));
  }
  return ResultsFolderLock(file);
}

void ResultsFolderLock::_release() noexcept {
  if (!held_) return;
  held_ = false;
  CloseHandle(handle_);  // closing the handle releases its lock
}

#else

std::optional<ResultsFolderLock> ResultsFolderLock::try_acquire(const fs::path& results_directory) {
  const fs::path lock_path = results_directory / path_from_utf8(kFileName);
  const int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    throw fs::filesystem_error("cannot open the lock file", lock_path, std::error_code(errno, std::generic_category()));
  }
  int result;
  // A signal can interrupt flock before it gives an answer; only then is the call repeated.
  do {
    result = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    // Saved first, because close may change errno.
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return std::nullopt;
    throw fs::filesystem_error("cannot lock the lock file", lock_path, std::error_code(error, std::generic_category()));
  }
  return ResultsFolderLock(fd);
}

void ResultsFolderLock::_release() noexcept {
  if (!held_) return;
  held_ = false;
  ::close(handle_);  // closing the descriptor releases its lock
}

#endif

ResultsFolderLock::ResultsFolderLock(ResultsFolderLock&& other) noexcept
    : handle_(other.handle_), held_(std::exchange(other.held_, false)) {}

ResultsFolderLock& ResultsFolderLock::operator=(ResultsFolderLock&& other) noexcept {
  // Without this check a self-move would close the handle and lose the lock.
  if (this != &other) {
    _release();
    handle_ = other.handle_;
    held_ = std::exchange(other.held_, false);
  }
  return *this;
}

ResultsFolderLock::~ResultsFolderLock() { _release(); }

}  // namespace morwick
