#include "copies/run_copier.hpp"

#include <optional>
#include <system_error>
#include <unordered_set>

#include "copies/free_space.hpp"
#include "fs/atomic_file.hpp"
#include "platform/utf8_path.hpp"

namespace fs = std::filesystem;

namespace morwick {
namespace {

// The allocation unit of the common file systems: a copy takes whole blocks.
constexpr std::uintmax_t kBlockSize = 4096;

std::uintmax_t whole_blocks(std::uintmax_t size) { return (size + kBlockSize - 1) / kBlockSize * kBlockSize; }

// The key of a file's bytes: its identity and state.
std::string file_source_key(const FileFacts& facts) {
  std::string key = "file:";
  for (const std::uintmax_t part : {static_cast<std::uintmax_t>(facts.identity.device),
                                    static_cast<std::uintmax_t>(facts.identity.file), facts.size}) {
    key += std::to_string(part);
    key += ':';
  }
  key += std::to_string(facts.modified_ns);
  return key;
}

}  // namespace

CopySource file_copy_source(const fs::path& file) {
  std::error_code ec;
  const std::optional<FileFacts> facts = file_facts(file, ec);
  if (!facts) throw fs::filesystem_error("cannot examine the source", file, ec);
  CopySource source;
  source.key = file_source_key(*facts);
  source.size = facts->size;
  // The path's text alone: a path object also holds each of its components, which for the
  // sources of a large folder costs more than the text.
  source.write_to = [file = file.native()](const fs::path& temporary) { write_copy_of(fs::path(file), temporary); };
  return source;
}

CopySource file_copy_source_of(const std::string& utf8_file) {
  std::error_code ec;
  const std::optional<FileFacts> facts = file_facts_at(utf8_file, ec);
  if (!facts) throw fs::filesystem_error("cannot examine the source", path_from_utf8(utf8_file), ec);
  CopySource source;
  source.key = file_source_key(*facts);
  source.size = facts->size;
  source.write_to = [&utf8_file](const fs::path& temporary) { write_copy_of(path_from_utf8(utf8_file), temporary); };
  return source;
}

FileFacts RunCopier::copy(const CopySource& source, const fs::path& destination) {
  _take_adopted();
  if (!source.key.empty()) {
    if (const std::optional<FileFacts> linked = _link_to_first_copy(source.key, destination)) return *linked;
  }
  {
    TemporarySibling temporary(destination);
    source.write_to(temporary.path());
    temporary.commit();
  }
  std::error_code ec;
  const std::optional<FileFacts> facts = file_facts(destination, ec);
  if (!facts) return {};
  if (!source.key.empty()) first_copies_.insert_or_assign(source.key, FirstCopy{destination.native(), *facts});
  return *facts;
}

void RunCopier::adopt(const CopySource& source, const fs::path& folder, std::string_view name,
                      const FileFacts& copy_now) {
  if (source.key.empty() || !copies_expected_) return;
  if (adopted_folders_.empty() || adopted_folders_.back().native() != folder.native()) {
    adopted_folders_.push_back(folder);
  }
  adopted_.push_back({&source, adopted_folders_.size() - 1, name, copy_now});
}

void RunCopier::_take_adopted() {
  for (const Adopted& adopted : adopted_) {
    if (first_copies_.contains(adopted.source->key)) continue;
    fs::path::string_type path = adopted_folders_[adopted.folder].native();
    path += fs::path::preferred_separator;
    path += path_from_utf8(adopted.name).native();
    first_copies_.emplace(adopted.source->key, FirstCopy{std::move(path), adopted.facts});
  }
  adopted_.clear();
  adopted_folders_.clear();
}

std::optional<FileFacts> RunCopier::_link_to_first_copy(const std::string& key, const fs::path& destination) {
  const auto first = first_copies_.find(key);
  if (first == first_copies_.end() || !links_work_in(destination.parent_path())) return std::nullopt;
  // Someone may have replaced, changed or removed the first copy since; a link would then
  // carry other bytes.
  std::error_code ec;
  const fs::path first_path(first->second.path);
  const std::optional<FileFacts> now = file_facts(first_path, ec);
  const FileFacts& then = first->second.facts;
  if (!now || !same_file_state(*now, then)) return std::nullopt;
  // A free name takes the link at once: a link is whole the moment it exists. A name that is
  // taken is replaced through a temporary name, as a copy is.
  fs::create_hard_link(system_path(first_path), system_path(destination), ec);
  if (!ec) return now;
  if (ec != std::errc::file_exists) return std::nullopt;
  TemporarySibling temporary(destination);
  fs::create_hard_link(system_path(first_path), system_path(temporary.path()), ec);
  // Too many links to one file (ext4 allows 65,000), another file system: a real copy instead.
  if (ec) return std::nullopt;
  temporary.commit();
  // Renaming a link over another link to the same file succeeds and leaves both names.
  std::error_code ignored;
  fs::remove(system_path(temporary.path()), ignored);
  return now;  // the link is the same file, in the same state
}

std::uintmax_t RunCopier::bytes_needed(const std::vector<CopySource>& sources, const fs::path& folder) {
  if (sources.empty()) return 0;  // nothing to write: whether links work does not matter
  _take_adopted();
  const bool links = links_work_in(folder);
  std::unordered_set<std::string> counted;
  std::uintmax_t bytes = 0;
  for (const CopySource& source : sources) {
    if (links && !source.key.empty() && (first_copies_.contains(source.key) || !counted.insert(source.key).second)) {
      continue;
    }
    bytes += whole_blocks(source.size);
  }
  return bytes;
}

bool RunCopier::links_work_in(const fs::path& folder) {
  const auto known = links_work_.find(folder);
  if (known != links_work_.end()) return known->second;
  bool works = false;
  try {
    TemporarySibling original(folder / "probe");
    TemporarySibling link(folder / "probe");
    write_file_atomically(original.path(), "");
    std::error_code ec;
    fs::create_hard_link(system_path(original.path()), system_path(link.path()), ec);
    works = !ec;
  } catch (const fs::filesystem_error&) {
    // A folder that cannot be written to: no links, and its copies will fail on their own.
  }
  links_work_.emplace(folder, works);
  return works;
}

}  // namespace morwick
