// The file names written by one round of copies. Two sources with the same file name that
// hold the same number would share a copy name; the later one gets "{stem} (2){ext}",
// "{stem} (3){ext}", ... instead, so that neither copy is lost.
#pragma once

#include <string>
#include <unordered_map>

namespace morwick {

class CopyNameRegistry {
 public:
  // The name under which to write source's copy: copy_name itself unless this round
  // already wrote that name from another source.
  std::string choose(const std::string& copy_name, const std::string& source_path) const;

  // Records that name was written from source_path in this round.
  void mark_written(const std::string& name, const std::string& source_path);

 private:
  // On file systems that ignore letter case, names differing only in case are one file.
  static std::string _key(const std::string& name);

  std::unordered_map<std::string, std::string> written_;  // key of name -> source path
};

}  // namespace morwick
