// Keeps two runs from writing into one results folder at the same time: a run holds an
// exclusive lock on a small file in that folder for as long as it goes on. The lock is
// the system's (flock on POSIX, LockFileEx on Windows), so it is released also when a
// process dies, and it also keeps out a second run of the same process.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "seeker/results_folder_layout.hpp"

namespace morwick {

class ResultsFolderLock {
 public:
  // The lock file in the results folder; it is left there, as nothing in that folder is deleted.
  static constexpr std::string_view kFileName = kResultsFolderMarker;

  // Takes the lock without waiting: absent when another run holds it. Throws
  // std::filesystem::filesystem_error when the lock file cannot be opened.
  static std::optional<ResultsFolderLock> try_acquire(const std::filesystem::path& results_directory);

  ResultsFolderLock(ResultsFolderLock&& other) noexcept;
  ResultsFolderLock& operator=(ResultsFolderLock&& other) noexcept;
  ResultsFolderLock(const ResultsFolderLock&) = delete;
  ResultsFolderLock& operator=(const ResultsFolderLock&) = delete;
  ~ResultsFolderLock();

 private:
#ifdef _WIN32
  using Handle = void*;
#else
  using Handle = int;
#endif
  explicit ResultsFolderLock(Handle handle) : handle_(handle) {}
  void _release() noexcept;

  Handle handle_;
  bool held_ = true;
};

}  // namespace morwick
