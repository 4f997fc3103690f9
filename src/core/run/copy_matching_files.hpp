// The copies of list-matched files: one copy, from its first file, for each number that
// the spreadsheet lists and the XML files hold.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>

#include <vector>

#include "failure_reason.hpp"
#include "file_seeker.hpp"
#include "number_set.hpp"
#include "ordered_text_map.hpp"

namespace morwick {

// done of total numbers handled so far.
using CopyProgressCallback = std::function<void(std::size_t done, std::size_t total)>;

struct CopyCounts {
  std::size_t made = 0;
  std::vector<NamedFailure> failures;  // copies and signatures' copies not written, with the reason

  std::size_t failed() const { return failures.size(); }
};

// Where copy_matching_files puts the copy of each number's file, for the numbers that
// cadastral_to_file_map holds, in code-point order.
std::vector<std::filesystem::path> matching_copy_destinations(const NumberSet& matching_numbers,
                                                              const CadastralToFileMap& cadastral_to_file_map,
                                                              const std::filesystem::path& target_directory,
                                                              const FileSeeker* seeker = nullptr);

// For each number (in code-point order) copies the file that cadastral_to_file_map gives
// for it into target_directory under its copy name (shortened when too long), keeping
// content, timestamps and permission bits, with its signatures beside it. The documents of
// seeker (when given) say where each path is stored, also inside archives, and its copier
// stores a file (or member) already copied in the run once. A number without an entry is
// skipped silently; a failed copy (a file gone meanwhile too) is written as a diagnostic
// and never ends the loop, and is among the counts' failures with its reason. Before any
// copy, throws NotEnoughSpaceError when the copies cannot fit. Once seeker is cancelled,
// stops before the next copy. Returns the counts of copies made and of copies that failed.
CopyCounts copy_matching_files(const NumberSet& matching_numbers, const CadastralToFileMap& cadastral_to_file_map,
                               const std::filesystem::path& target_directory, const CopyProgressCallback& progress = {},
                               FileSeeker* seeker = nullptr);

}  // namespace morwick
