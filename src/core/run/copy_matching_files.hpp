// The copies of list-matched files by path: one copy, from its first file, for each number
// that the spreadsheet lists and the XML files hold. The run plans these copies from its
// documents (plan_matching_copies); this door takes the files as paths.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <vector>

#include "platform/failure_reason.hpp"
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

// Copies each number's file (in code-point order, for the numbers that cadastral_to_file_map
// holds; each file taken as a plain file without signatures) into target_directory under its
// copy name, shortened when too long, keeping content, timestamps and permission bits. A
// failed copy (a file gone meanwhile too) is written as a diagnostic and never ends the loop,
// and is among the counts' failures with its reason. Before any copy, throws
// NotEnoughSpaceError when the copies cannot fit.
CopyCounts copy_matching_files(const NumberSet& matching_numbers, const CadastralToFileMap& cadastral_to_file_map,
                               const std::filesystem::path& target_directory,
                               const CopyProgressCallback& progress = {});

}  // namespace morwick
