#include "copies/copy_folder_before.hpp"

#include <algorithm>
#include <system_error>

#include "archive/detached_signature.hpp"
#include "fs/temporary_names.hpp"
#include "platform/directory_listing.hpp"
#include "platform/utf8_path.hpp"
#include "text/unicode_text.hpp"

namespace fs = std::filesystem;

namespace morwick {

CopyFolderBefore::CopyFolderBefore(const fs::path& folder, std::string folder_name, const CopyRecord& record)
    : folder_(folder), folder_name_(std::move(folder_name)), record_(record) {
  std::error_code ec;
  for (DirectoryEntry& entry : list_directory(folder, ec)) {
    // What a killed run left half-written goes while the folder is listed anyway: the results
    // folder's lock keeps any live run out.
    if (entry.kind == EntryKind::directory || remove_if_stale_temporary(folder, entry)) continue;
    std::string lowered = to_lower_unicode(entry.name);
    names_.emplace(std::move(lowered), std::move(entry.name));
  }
  for (const auto& [copy_folder, copy] : record.copies()) {
    if (copy_folder != folder_name_) continue;
    for (const RecordedFile& signature : copy->signatures) {
      signature_owners_.emplace(to_lower_unicode(signature.name), copy);
    }
  }
}

bool CopyFolderBefore::held(std::string_view name) const { return names_.contains(to_lower_unicode(name)); }

bool CopyFolderBefore::may_take(std::string_view name, std::string_view place,
                                const std::vector<std::string>& own_signatures) const {
  if (names_.empty()) return true;  // a new folder, or one emptied by hand: nothing is anyone's
  if (const RecordedCopy* recorded = record_.find(folder_name_, name)) return recorded->document == place;
  for (const auto& [signature_name, form] : signature_names(name)) {
    const std::string lowered = to_lower_unicode(signature_name);
    if (!names_.contains(lowered)) continue;
    const bool replaced = std::any_of(own_signatures.begin(), own_signatures.end(),
                                      [&](const std::string& own) { return to_lower_unicode(own) == lowered; });
    if (!replaced) return false;
  }
  return true;
}

std::vector<NamedFailure> CopyFolderBefore::left_from_earlier(const std::vector<std::string>& written) const {
  std::unordered_set<std::string> written_names;
  for (const std::string& name : written) written_names.insert(to_lower_unicode(name));
  std::vector<NamedFailure> left;
  for (const auto& [lowered, name] : names_) {
    if (written_names.contains(lowered)) continue;
    std::string what;
    if (const RecordedCopy* copy = record_.find(folder_name_, name)) {
      what = "копия документа " + copy->document;
    } else if (const auto owner = signature_owners_.find(lowered); owner != signature_owners_.end()) {
      what = "подпись к копии " + owner->second->name() + " документа " + owner->second->document;
    }
    left.push_back({path_to_utf8(path_from_utf8(folder_name_) / path_from_utf8(name)), std::move(what)});
  }
  std::sort(left.begin(), left.end(), [](const NamedFailure& a, const NamedFailure& b) { return a.path < b.path; });
  return left;
}

}  // namespace morwick
