#include "xml_file_walker.hpp"

#include <algorithm>
#include <iterator>
#include <system_error>

#include "path_kind.hpp"
#include "utf8_path.hpp"

namespace fs = std::filesystem;

namespace morwick {
namespace {

bool is_permission_denied(const std::error_code& ec) {
  return ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted;
}

// Lists one directory: appends its matching files to found and returns its real
// sub-directories, both in listing order.
std::vector<fs::path> list_directory(const fs::path& directory, std::vector<fs::path>& found) {
  std::vector<fs::path> sub_directories;
  std::error_code ec;
  fs::directory_iterator it(directory, ec);
  if (ec) {
    if (is_permission_denied(ec)) return sub_directories;
    throw fs::filesystem_error("cannot list directory", directory, ec);
  }
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) throw fs::filesystem_error("cannot list directory", directory, ec);
    const fs::directory_entry& entry = *it;
    // The listing usually knows the entry's own kind, so this rarely costs a system call.
    const fs::file_status own_status = entry.symlink_status();
    if (fs::is_directory(own_status)) sub_directories.push_back(entry.path());
    if (!has_xml_file_name(path_to_utf8(entry.path().filename()))) continue;
    const bool is_file = fs::is_regular_file(own_status) ||
                         (fs::is_symlink(own_status) && kind_following_links(entry.path()) == PathKind::regular_file);
    if (is_file) found.push_back(entry.path());
  }
  if (ec) throw fs::filesystem_error("cannot list directory", directory, ec);
  return sub_directories;
}

}  // namespace

bool has_xml_file_name(std::string_view name) {
  constexpr std::string_view kSuffix = ".xml";
  if (name.size() < kSuffix.size()) return false;
  const std::string_view tail = name.substr(name.size() - kSuffix.size());
  return std::equal(tail.begin(), tail.end(), kSuffix.begin(),
                    [](char a, char b) { return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b; });
}

std::vector<fs::path> walk_xml_files(const fs::path& base) {
  std::vector<fs::path> found;
  if (kind_following_links(base) != PathKind::directory) return found;
  // An explicit stack: deep trees must not exhaust the call stack. Sub-directories are
  // pushed in reverse so that the first listed is walked first.
  std::vector<fs::path> pending{base};
  while (!pending.empty()) {
    const fs::path directory = std::move(pending.back());
    pending.pop_back();
    std::vector<fs::path> sub_directories = list_directory(directory, found);
    std::move(sub_directories.rbegin(), sub_directories.rend(), std::back_inserter(pending));
  }
  return found;
}

}  // namespace morwick
