// The texts that a run shows to people, shared by the desktop program and the command line.
#pragma once

#include <string>

#include "run/run_summary.hpp"

namespace morwick {

// The results message, lines joined by "\n" with none at the end. The line of files not
// written (copies and the updated workbook) appears only when there was at least one. A
// cancelled run's message begins with the line that says so; the last line gives the results
// folder's full path, when known.
std::string compose_results_text(const RunSummary& summary);

// What the results message's heading says of the run.
enum class ResultsVerdict {
  success,
  warnings,  // the list gave no number: the results stand, but not what was asked
  errors,    // some files (copies, the workbook, the report) could not be written
};
ResultsVerdict results_verdict(const RunSummary& summary);

inline constexpr const char* kResultsTitle = "Результаты обработки";

}  // namespace morwick
