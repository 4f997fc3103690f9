#include "support/temp_dir.hpp"

#include <atomic>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "utf8_path.hpp"

namespace fs = std::filesystem;

namespace morwick::testing {

TempDir::TempDir() {
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  const std::string name = "morwick-test-" + std::to_string(random()) + "-" + std::to_string(++counter);
  root_ = fs::temp_directory_path() / name;
  fs::create_directories(root_);
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Tests take permissions away; give them back so that everything can be removed.
  for (auto it = fs::recursive_directory_iterator(root_, fs::directory_options::skip_permission_denied, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    if (!it->is_symlink(ignored)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
  // In the system's own form, so that names Win32 would trim (a trailing dot or space) go too.
  fs::remove_all(system_path(root_), ignored);
}

std::string TempDir::text(std::string_view relative) const {
  // Tests write relative paths with "/"; the text is in the platform's own form, as the
  // program writes paths ("\\" on Windows).
  return relative.empty() ? path_to_utf8(root_) : path_to_utf8((root_ / path_from_utf8(relative)).make_preferred());
}

fs::path TempDir::write(std::string_view relative, std::string_view content) const {
  const fs::path target = root_ / path_from_utf8(relative);
  fs::create_directories(system_path(target.parent_path()));
  std::ofstream out(system_path(target), std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write test file " + path_to_utf8(target));
  return target;
}

fs::path TempDir::make_dir(std::string_view relative) const {
  const fs::path target = root_ / path_from_utf8(relative);
  fs::create_directories(system_path(target));
  return target;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(system_path(path), std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace morwick::testing
