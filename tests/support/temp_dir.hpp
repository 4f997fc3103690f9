// A fresh temporary directory per test that writes its own tiny tree and is removed after.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace morwick::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return root_; }
  // root / relative, as UTF-8 text with the platform's separator.
  std::string text(std::string_view relative = {}) const;

  // Writes content to root/relative, creating parent folders; returns the full path.
  std::filesystem::path write(std::string_view relative, std::string_view content) const;
  std::filesystem::path make_dir(std::string_view relative) const;

 private:
  std::filesystem::path root_;
};

// The whole content of a file (binary).
std::string read_file(const std::filesystem::path& path);

}  // namespace morwick::testing
