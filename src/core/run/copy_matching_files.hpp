// The copies of list-matched files: one copy, from its first file, for each number that
// the spreadsheet lists and the XML files hold.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <vector>

#include "copies/copy_round.hpp"
#include "platform/failure_reason.hpp"
#include "seeker/file_seeker.hpp"
#include "text/number_set.hpp"
#include "text/ordered_text_map.hpp"

namespace morwick {

// done of total copies handled so far.
using CopyProgressCallback = std::function<void(std::size_t done, std::size_t total)>;

struct CopyCounts {
  std::size_t made = 0;
  std::vector<NamedFailure> failures;  // copies and signatures' copies not written, with the reason

  std::size_t failed() const { return failures.size(); }
};

// The copy of each number's file (in code-point order, for the numbers that
// cadastral_to_file_map holds) into target_directory under its copy name, shortened when
// too long. The documents of seeker (when given) say where each path is stored, also
// inside archives, and which signatures go along.
std::vector<CopyRequest> matching_copy_requests(const NumberSet& matching_numbers,
                                                const CadastralToFileMap& cadastral_to_file_map,
                                                const std::filesystem::path& target_directory,
                                                const FileSeeker* seeker = nullptr);

// Makes the copies of matching_copy_requests, keeping content, timestamps and permission
// bits, with the signatures beside them; the seeker's copier (when given) stores a file (or
// member) already copied in the run once. A number without an entry is skipped silently; a
// failed copy (a file gone meanwhile too) is written as a diagnostic and never ends the
// loop, and is among the counts' failures with its reason. Before any copy, throws
// NotEnoughSpaceError when the copies cannot fit. Once seeker is cancelled, stops before
// the next copy.
CopyCounts copy_matching_files(const NumberSet& matching_numbers, const CadastralToFileMap& cadastral_to_file_map,
                               const std::filesystem::path& target_directory, const CopyProgressCallback& progress = {},
                               FileSeeker* seeker = nullptr);

// The copies of a round of matching_copy_requests whose space was checked, through the
// seeker's copier.
CopyCounts copy_matching_files(const CopyRound& round, const CopyProgressCallback& progress, FileSeeker& seeker);

}  // namespace morwick
