// The copies of list-matched files: one copy, from its first file, for each number that
// the spreadsheet lists and the XML files hold.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>

#include "number_set.hpp"
#include "ordered_text_map.hpp"
#include "run_copier.hpp"

namespace morwick {

// done of total numbers handled so far.
using CopyProgressCallback = std::function<void(std::size_t done, std::size_t total)>;

struct CopyCounts {
  std::size_t made = 0;
  std::size_t failed = 0;
};

// For each number (in code-point order) copies the file that cadastral_to_file_map gives
// for it into target_directory under its copy name (shortened when too long), keeping
// content, timestamps and permission bits. A number without an entry is skipped silently;
// a failed copy (a file gone meanwhile too) is written as a diagnostic and never ends the
// loop. Through the run's copier (when given) a file already copied in the run is stored
// once. Before any copy, throws NotEnoughSpaceError when the copies cannot fit.
// Returns the counts of copies made and of copies that failed.
CopyCounts copy_matching_files(const NumberSet& matching_numbers, const CadastralToFileMap& cadastral_to_file_map,
                               const std::filesystem::path& target_directory, const CopyProgressCallback& progress = {},
                               RunCopier* run_copier = nullptr);

}  // namespace morwick
