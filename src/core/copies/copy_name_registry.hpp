// The file names written by one round of copies. Two sources with the same file name that
// hold the same number would share a copy name; the later one gets "{stem} (2){ext}",
// "{stem} (3){ext}", ... instead, so that neither copy is lost. Names are compared without
// letter case on every platform: FAT and exFAT drives and network shares ignore it on
// Linux too. Names too long for the file system are shortened (fitting_copy_name).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "copies/fitting_copy_name.hpp"
#include "text/caseless_text.hpp"

namespace morwick {

class CopyNameRegistry {
 public:
  // The name under which to write the copy of source_path (whose file name is source_name)
  // made for number: its copy name unless this round already wrote that name from
  // another source. The name is at most limit bytes long.
  // may_take (when given) passes over the names that earlier runs' copies hold for others.
  std::string choose(std::string_view number, std::string_view source_name, const std::string& source_path,
                     std::size_t limit = kFileNameLimit,
                     const std::function<bool(std::string_view name)>& may_take = {}) const;

  // Whether this round wrote name from no other source than source_path so far.
  bool free_for(std::string_view name, std::string_view source_path) const;

  // Records that name was written from source_path in this round.
  void mark_written(const std::string& name, const std::string& source_path);

 private:
  // name (letter case aside) -> source path
  std::unordered_map<std::string, std::string, CaselessHash, CaselessEqual> written_;
};

}  // namespace morwick
