// The names a run gives inside its results folder. A later walk knows an earlier run's
// results by them: a folder that holds the marker file is a results folder, and its two
// copy folders hold copies of documents found elsewhere.
#pragma once

#include <string_view>

namespace morwick {

// The file every run leaves in its results folder; the run's lock is held on it.
inline constexpr std::string_view kResultsFolderMarker = ".morwick-run.lock";
inline constexpr std::string_view kAllCopiesFolder = "all_xml_files";
inline constexpr std::string_view kMatchingCopiesFolder = "matching_cadastral_files";

}  // namespace morwick
