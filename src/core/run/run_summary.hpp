// What a finished run hands to the results message: the counts that the message shows.
// New outcomes of a run are added here, not to every sink.
#pragma once

#include <cstddef>
#include <string>

#include "seeker_statistics.hpp"

namespace morwick {

struct RunSummary {
  SeekerStatistics stats;
  std::size_t unique_count = 0;          // distinct numbers found
  std::size_t total_moved = 0;           // copies made in "all_xml_files"
  bool excel_updated = false;            // the updated workbook was written
  std::size_t matching_files_count = 0;  // copies made in "matching_cadastral_files"
  std::size_t failed_files = 0;          // copies and the updated workbook that could not be written
  bool cancelled = false;                // the person stopped the run: the counts are of what was done
  std::string results_directory = {};    // the results folder's full path, UTF-8

  friend bool operator==(const RunSummary&, const RunSummary&) = default;
};

}  // namespace morwick
