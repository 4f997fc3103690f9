// A small scratch file system mounted for one test (scripts/scratch-mount.sh): a tmpfs to
// fill up, or a FAT image where letter case is ignored and hard links are refused.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace morwick::testing {

class ScratchMount {
 public:
  enum class Kind { tmpfs, fat };

  // Mounts a file system of size_kib on a new folder under parent; nullptr when it cannot
  // be done here (not root, no loop device, no tools), with the reason in why_not.
  static std::unique_ptr<ScratchMount> try_mount(Kind kind, unsigned size_kib, const std::filesystem::path& parent,
                                                 std::string& why_not);
  ~ScratchMount();
  ScratchMount(const ScratchMount&) = delete;
  ScratchMount& operator=(const ScratchMount&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  explicit ScratchMount(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

}  // namespace morwick::testing
