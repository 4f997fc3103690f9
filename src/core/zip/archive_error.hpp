// A fault of an archive or of one of its members: the text says what is wrong, in the
// words of the diagnostic line that names the archive or member.
#pragma once

#include <stdexcept>

namespace morwick {

class ArchiveError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace morwick
