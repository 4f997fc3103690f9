#include "seeker/xml_file_walker.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/diagnostics.hpp"
#include "platform/directory_listing.hpp"
#include "platform/failure_reason.hpp"
#include "platform/file_extension.hpp"
#include "platform/file_identity.hpp"
#include "platform/path_kind.hpp"
#include "platform/utf8_path.hpp"
#include "seeker/results_folder_layout.hpp"

namespace fs = std::filesystem;

namespace morwick {
namespace {

struct NamedPath {
  std::string name;  // UTF-8, the sort key
  fs::path path;
};

void sort_by_name(std::vector<NamedPath>& entries) {
  // std::string compares as unsigned bytes, which for UTF-8 is code-point order.
  std::sort(entries.begin(), entries.end(), [](const NamedPath& a, const NamedPath& b) { return a.name < b.name; });
}

bool is_copies_folder_name(std::string_view name) { return name == kAllCopiesFolder || name == kMatchingCopiesFolder; }

bool holds_results_marker(const std::vector<DirectoryEntry>& entries) {
  return std::any_of(entries.begin(), entries.end(), [](const DirectoryEntry& entry) {
    return entry.kind == EntryKind::file && entry.name == kResultsFolderMarker;
  });
}

class Walk {
 public:
  Walk(const std::vector<fs::path>& left_out, bool with_archives, std::vector<NamedFailure>* unreadable)
      : with_archives_(with_archives), unreadable_(unreadable) {
    for (const fs::path& directory : left_out) {
      // A folder that does not exist (yet) cannot be under the base.
      if (const std::optional<FileIdentity> identity = file_identity(directory)) left_out_.push_back(*identity);
    }
  }

  bool is_left_out(const fs::path& directory) const {
    if (left_out_.empty()) return false;
    const std::optional<FileIdentity> identity = file_identity(directory);
    return identity && std::find(left_out_.begin(), left_out_.end(), *identity) != left_out_.end();
  }

  // Appends the directory's matching files to found and returns its real sub-directories
  // that are not left out, both sorted by name. In an earlier run's results folder below the
  // base (whatever its name) the two copy folders are passed over: they hold copies.
  std::vector<NamedPath> list_directory(const fs::path& directory, bool is_base, std::vector<WalkedFile>& found) const {
    std::vector<NamedPath> files;
    std::vector<NamedPath> sub_directories;
    std::vector<std::string> signature_names;
    std::error_code ec;
    std::vector<DirectoryEntry> entries = morwick::list_directory(directory, ec);
    const bool earlier_results = !is_base && holds_results_marker(entries);
    for (DirectoryEntry& entry : entries) {
      fs::path path = directory / path_from_utf8(entry.name);
      if (entry.kind != EntryKind::directory && SignatureNeighbours::may_be_signature(entry.name)) {
        signature_names.push_back(entry.name);
      }
      switch (entry.kind) {
        case EntryKind::unknown:
          write_diagnostic("Ошибка при обработке файла " + path_to_utf8(path) + ": " + entry.kind_error.message());
          _record_unreadable(path, system_reason(entry.kind_error));
          break;
        case EntryKind::directory:
          if (earlier_results && is_copies_folder_name(entry.name)) {
            write_diagnostic("Пропущена папка копий прежней обработки: " + path_to_utf8(path));
            _record_unreadable(path, "папка копий прежней обработки: в ней копии, они не читаются");
          } else if (!is_left_out(path)) {
            sub_directories.push_back({std::move(entry.name), std::move(path)});
          }
          break;
        case EntryKind::file:
        case EntryKind::link:
          if (_is_wanted_name(entry.name) && (entry.kind == EntryKind::file || _is_link_to_regular_file(path))) {
            files.push_back({std::move(entry.name), std::move(path)});
          }
          break;
        case EntryKind::other:
          break;
      }
    }
    // A listing that broke off mid-way keeps what it gave before.
    if (ec) _report_unreadable_directory(directory, ec);
    std::shared_ptr<const SignatureNeighbours> neighbours;
    if (!ec) neighbours = std::make_shared<const SignatureNeighbours>(signature_names);
    sort_by_name(files);
    for (NamedPath& file : files) found.push_back({std::move(file.path), neighbours});
    sort_by_name(sub_directories);
    return sub_directories;
  }

 private:
  void _report_unreadable_directory(const fs::path& directory, const std::error_code& ec) const {
    write_diagnostic("Ошибка при чтении директории " + path_to_utf8(directory) + ": " + ec.message());
    _record_unreadable(directory, "папку не удалось прочитать: " + system_reason(ec));
  }

  void _record_unreadable(const fs::path& path, std::string reason) const {
    if (unreadable_ != nullptr) unreadable_->push_back({path_to_utf8(path), std::move(reason)});
  }

  bool _is_wanted_name(std::string_view name) const {
    return has_xml_file_name(name) || (with_archives_ && has_zip_file_name(name));
  }

  bool _is_link_to_regular_file(const fs::path& path) const {
    try {
      return kind_following_links(path) == PathKind::regular_file && !_points_into_left_out(path);
    } catch (const std::exception& failure) {
      write_diagnostic("Ошибка при обработке файла " + path_to_utf8(path) + ": " + describe_failure(failure));
      _record_unreadable(path, failure_reason(failure));
      return false;
    }
  }

  // A link to a file in a left-out folder (a copy of this run's results) would be read, and
  // then replaced by a copy, like the folder itself.
  bool _points_into_left_out(const fs::path& link) const {
    if (left_out_.empty()) return false;
    std::error_code ec;
    const fs::path target = fs::canonical(system_path(link), ec);
    if (ec) return false;
    for (fs::path folder = target.parent_path(); folder.has_relative_path(); folder = folder.parent_path()) {
      if (is_left_out(folder)) return true;
    }
    return false;
  }

  std::vector<FileIdentity> left_out_;
  bool with_archives_;
  std::vector<NamedFailure>* unreadable_;
};

}  // namespace

bool has_xml_file_name(std::string_view name) { return has_extension(name, ".xml"); }

bool has_zip_file_name(std::string_view name) { return has_extension(name, ".zip"); }

std::vector<WalkedFile> walk_xml_files(const fs::path& base, const std::vector<fs::path>& left_out, bool with_archives,
                                       std::vector<NamedFailure>* unreadable) {
  std::vector<WalkedFile> found;
  if (kind_following_links(base) != PathKind::directory) return found;
  const Walk walk(left_out, with_archives, unreadable);
  if (walk.is_left_out(base)) return found;
  // An explicit stack: deep trees must not exhaust the call stack. Sub-directories are
  // pushed in reverse so that the first in order is walked first.
  std::vector<fs::path> pending{base};
  for (bool is_base = true; !pending.empty(); is_base = false) {
    const fs::path directory = std::move(pending.back());
    pending.pop_back();
    std::vector<NamedPath> sub_directories = walk.list_directory(directory, is_base, found);
    for (auto sub = sub_directories.rbegin(); sub != sub_directories.rend(); ++sub) pending.push_back(sub->path);
  }
  return found;
}

}  // namespace morwick
