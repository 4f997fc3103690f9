// Lists the XML files under a directory: pre-order, each directory's own matching
// entries first in listing order, then its sub-directories in listing order.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace morwick {

// The name ends in ".xml" in any mix of letter case (".xml" itself and hidden names too).
bool has_xml_file_name(std::string_view utf8_name);

// Regular files (after following links) whose names pass has_xml_file_name, under base's
// own path joined with the entry names. Links to directories are not entered; base itself
// may be one. A base that is not a directory, and directories that cannot be listed for
// lack of permission, contribute nothing. Any other failure throws
// std::filesystem::filesystem_error.
std::vector<std::filesystem::path> walk_xml_files(const std::filesystem::path& base);

}  // namespace morwick
