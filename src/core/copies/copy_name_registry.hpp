// The file names written by one round of copies. Two sources with the same file name that
// hold the same number would share a copy name; the later one gets "{stem} (2){ext}",
// "{stem} (3){ext}", ... instead, so that neither copy is lost. Names are compared without
// letter case on every platform: FAT and exFAT drives and network shares ignore it on
// Linux too. Names too long for the file system are shortened (fitting_copy_name).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "copies/fitting_copy_name.hpp"
#include "text/caseless_text.hpp"
#include "text/text_index.hpp"

namespace morwick {

class CopyNameRegistry {
 public:
  // A name with its hash without letter case (CaselessHash), which a round's planning makes
  // for many names at once, on all cores.
  struct Name {
    std::string_view text;
    std::size_t hash;
  };
  static Name name_of(std::string_view text) { return {text, CaselessHash{}(text)}; }

  // The name under which to write the copy of source_path (whose file name is source_name)
  // made for number: its copy name unless this round already wrote that name from
  // another source. The name is at most limit bytes long.
  // may_take (when given) passes over the names that earlier runs' copies hold for others.
  std::string choose(std::string_view number, std::string_view source_name, std::string_view source_path,
                     std::size_t limit = kFileNameLimit,
                     const std::function<bool(std::string_view name)>& may_take = {}) const;

  // Whether this round wrote name from no other source than source_path so far.
  bool free_for(const Name& name, std::string_view source_path) const;

  // Records that name was written from source_path in this round. The registry keeps views:
  // both texts must stay as they are while it is used.
  void mark_written(const Name& name, std::string_view source_path);

  // Makes room for count names in all.
  void reserve(std::size_t count);

 private:
  struct Written {
    Name name;
    std::string_view source_path;
  };
  std::optional<std::size_t> _find(const Name& name) const;

  std::vector<Written> written_;
  TextIndex index_;  // of written_'s names, without letter case
};

}  // namespace morwick
