// The JSON form of a scan: the listed files with their numbers (and the error of a file
// whose extraction failed), the records, and the statistics record.
#pragma once

#include <string>

#include "documents/document.hpp"

namespace morwick::cli {

std::string scan_to_json(const DocumentList& documents);

}  // namespace morwick::cli
