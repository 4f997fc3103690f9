// A copy folder as the run found it: the files in it and, from the record of earlier runs,
// whose copy each is. It tells which names a document may take, so that a name stays with
// the document an earlier run gave it to and a copy never lands beside another document's
// signature; and, once the run is done, which files earlier runs left there.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "copies/copy_record.hpp"
#include "platform/failure_reason.hpp"
#include "text/caseless_text_list.hpp"
#include "text/text_arena.hpp"

namespace morwick {

class CopyFolderBefore {
 public:
  // Lists folder, the copy folder named folder_name; record (which must outlive this) tells
  // what earlier runs wrote there. A folder that cannot be listed is taken as empty. The
  // temporary files of runs no longer running are removed from it.
  CopyFolderBefore(const std::filesystem::path& folder, std::string folder_name, const CopyRecord& record);

  const std::string& folder_name() const { return folder_name_; }
  bool held_files() const { return !names_.empty(); }
  // Whether it held a file of that name (letter case aside).
  bool held(std::string_view name) const;

  // Whether the document at place (under the XML folder) may take name for its copy, its
  // signatures' copies to be written under own_signatures. A name the record gives to another
  // document is not free. A name the record does not know is, unless a signature's copy lies
  // beside it that this copy would not replace: that one belongs to another document.
  bool may_take(std::string_view name, std::string_view place, const std::vector<std::string>& own_signatures) const;

  // The files it held that are not among written (the names this run wrote there), in
  // order of their names: each as "{folder}/{name}" with what the record tells of it, or
  // nothing when it does not know it.
  std::vector<NamedFailure> left_from_earlier(const std::vector<std::string_view>& written) const;

 private:
  std::filesystem::path folder_;
  std::string folder_name_;
  const CopyRecord& record_;
  TextArena found_names_;  // the texts of the names in names_ that the record does not hold
  // The names of the files found, looked up without letter case: a folder on a file system
  // that tells letter case apart may hold several that differ in it alone.
  CaselessTextList names_;
  // The names of the recorded signatures' copies (each once, without letter case), and for
  // each, the copy it lies beside.
  CaselessTextList signature_names_;
  std::vector<const RecordedCopy*> signature_owners_;
};

}  // namespace morwick
