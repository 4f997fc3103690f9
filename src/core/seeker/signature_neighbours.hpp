// What a folder's listing tells of the signatures beside its documents, so that the names a
// signature may have are looked up on disk only where the listing holds a file that such a
// look-up could find.
//
// A look-up goes through the file system, which may ignore letter case (NTFS, FAT, exFAT,
// ext4 with casefold) and may fold Unicode besides: a non-ASCII character can match other
// characters, several, or none. The listing therefore rules a name out only by what every
// such folding keeps: ASCII characters match themselves in either letter case and nothing
// else, one for one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace morwick {

class SignatureNeighbours {
 public:
  // listed_names: the names of a folder's entries. Sub-folders, and entries that
  // may_be_signature rules out, may be left out, and are best left out to save memory.
  explicit SignatureNeighbours(const std::vector<std::string>& listed_names);

  // Whether a signature's name ending in ".sig", ".sgn" or ".p7s" may be this entry (false
  // when no look-up of a signature's name could find it).
  static bool may_be_signature(std::string_view listed_name);

  // False when no entry of the listing can be the one a look-up of name finds.
  bool may_hold(std::string_view name) const;

 private:
  // Every string here is lower-cased and reversed, so that a common ending is a common
  // beginning and sorted strings can be searched by it.
  std::vector<std::string> ascii_names_;    // names that are ASCII throughout, sorted
  std::vector<std::string> ascii_endings_;  // the ASCII endings of the other names, sorted
  std::vector<std::size_t> ending_sizes_;   // the sizes among ascii_endings_, ascending
};

}  // namespace morwick
