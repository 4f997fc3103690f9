#include "copies/copy_folder_before.hpp"

#include <algorithm>
#include <optional>
#include <system_error>

#include "archive/detached_signature.hpp"
#include "fs/temporary_names.hpp"
#include "platform/directory_listing.hpp"
#include "platform/utf8_path.hpp"
#include "text/text_index.hpp"

namespace fs = std::filesystem;

namespace morwick {

CopyFolderBefore::CopyFolderBefore(const fs::path& folder, std::string folder_name, const CopyRecord& record)
    : folder_(folder), folder_name_(std::move(folder_name)), record_(record) {
  for (const auto& [copy_folder, copy] : record.copies()) {
    if (copy_folder != folder_name_) continue;
    for (const RecordedFile& signature : copy->signatures) {
      if (signature_names_.contains(signature.name)) continue;
      signature_names_.add(signature.name);
      signature_owners_.push_back(copy);
    }
  }
  // A name the record holds as it is found is the record's text; only the others are kept here.
  const auto as_recorded = [&](std::string_view name) -> std::string_view {
    if (const RecordedCopy* copy = record_.find(folder_name_, name); copy != nullptr && copy->name() == name) {
      return copy->name();
    }
    if (const std::optional<std::size_t> owner = signature_names_.find(name);
        owner && signature_names_[*owner] == name) {
      return signature_names_[*owner];
    }
    return found_names_.keep(name);
  };
  std::error_code ec;
  const std::vector<DirectoryEntry> entries = list_directory(folder, ec);
  names_.reserve(entries.size());  // a table that grows hashes every name again
  for (const DirectoryEntry& entry : entries) {
    // What a killed run left half-written goes while the folder is listed anyway: the results
    // folder's lock keeps any live run out.
    if (entry.kind == EntryKind::directory || remove_if_stale_temporary(folder, entry)) continue;
    names_.add(as_recorded(entry.name));
  }
}

bool CopyFolderBefore::held(std::string_view name) const { return names_.contains(name); }

bool CopyFolderBefore::may_take(std::string_view name, std::string_view place,
                                const std::vector<std::string>& own_signatures) const {
  if (names_.empty()) return true;  // a new folder, or one emptied by hand: nothing is anyone's
  if (const RecordedCopy* recorded = record_.find(folder_name_, name)) return recorded->document == place;
  std::string signature_name;  // each name a signature beside it may have, in turn
  for (const SignatureSuffix suffix : kSignatureSuffixes) {
    write_signature_name(name, suffix, false, signature_name);
    if (!names_.contains(signature_name)) continue;
    const bool replaced = std::any_of(own_signatures.begin(), own_signatures.end(),
                                      [&](const std::string& own) { return CaselessEqual{}(own, signature_name); });
    if (!replaced) return false;
  }
  return true;
}

std::vector<NamedFailure> CopyFolderBefore::left_from_earlier(const std::vector<std::string_view>& written) const {
  // Most files are written under their very names: only the others are looked up without
  // letter case, in a table made when first needed.
  TextIndex written_exactly;  // of written
  const auto written_at = [&written](std::size_t k) { return written[k]; };
  written_exactly.reserve(written.size(), written_at);
  for (std::size_t k = 0; k < written.size(); ++k) written_exactly.add_if_absent(written[k], k, written_at);
  std::optional<CaselessTextList> written_names;
  const auto written_in_other_letters = [&](std::string_view name) {
    if (!written_names) {
      written_names.emplace();
      written_names->reserve(written.size());
      for (const std::string_view one : written) written_names->add(one);
    }
    return written_names->contains(name);
  };
  std::vector<NamedFailure> left;
  for (const std::string_view name : names_) {
    // A name this run wrote in other letters is the file it wrote (a file system that ignores
    // letter case keeps the first letters), unless the folder holds several such files: then
    // only the one of the very name is.
    const bool written_here =
        written_exactly.find(name, written_at) || (written_in_other_letters(name) && names_.count(name) == 1);
    if (written_here) continue;
    std::string what;
    if (const RecordedCopy* copy = record_.find(folder_name_, name)) {
      what = "копия документа " + std::string(copy->document);
    } else if (const std::optional<std::size_t> owner = signature_names_.find(name)) {
      what = "подпись к копии " + std::string(signature_owners_[*owner]->name()) + " документа " +
             std::string(signature_owners_[*owner]->document);
    }
    left.push_back({path_to_utf8(path_from_utf8(folder_name_) / path_from_utf8(name)), std::move(what)});
  }
  std::sort(left.begin(), left.end(), [](const NamedFailure& a, const NamedFailure& b) { return a.path < b.path; });
  return left;
}

}  // namespace morwick
