// The JSON form of a scan: the listed files with their numbers (and the error of a file
// whose extraction failed), the records, and the statistics record.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "seeker/file_seeker.hpp"

namespace morwick::cli {

// file_errors[i] is the error text of xml_files()[i], when its extraction failed.
std::string scan_to_json(const FileSeeker& seeker, const std::vector<std::optional<std::string>>& file_errors);

}  // namespace morwick::cli
