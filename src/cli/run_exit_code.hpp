// The exit code of `morwick-cli run`, from how the run ended.
#pragma once

#include "run/run_outcome.hpp"

namespace morwick::cli {

inline constexpr int kExitResults = 0;
inline constexpr int kExitWarning = 1;
inline constexpr int kExitError = 2;
inline constexpr int kExitFilesNotWritten = 3;
inline constexpr int kExitListGaveNothing = 4;

// 2 for a refused or failed run, 1 for a warning; for a run done: 130 when cancelled, else 3
// when some files were not written, 4 when the list gave no number, 0 otherwise.
int exit_code_of(const RunOutcome& outcome);

}  // namespace morwick::cli
