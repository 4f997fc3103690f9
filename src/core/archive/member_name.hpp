// Member names as archives store them, turned into safe UTF-8 paths.
#pragma once

#include <string>
#include <string_view>

namespace morwick {

// A name flagged UTF-8, or valid UTF-8 without the flag (many tools forget it), is UTF-8;
// any other name is cp866, as the archiver of Russian Windows writes it. Invalid bytes of
// a flagged name become U+FFFD.
std::string decode_member_name(std::string_view raw_name, bool flagged_utf8);

struct MemberPath {
  std::string path;        // folders joined with '/'; empty when nothing is left
  bool is_folder = false;  // the name ended in a separator: a folder entry, not a file
  bool climbed = false;    // ".." steps, a leading separator or a drive letter were dropped
};

// Splits on '/' and '\' and drops empty and "." steps, ".." steps, a leading separator
// and a drive letter ("C:"), so the path never leaves the archive.
MemberPath make_member_path(std::string_view utf8_name);

}  // namespace morwick
