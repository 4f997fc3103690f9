// The stages of a run in their order, each a plain function that takes what the stage
// before returned: walk the XML folder into documents, read their numbers, match the list
// (and write the updated workbook), plan the copies, make them, summarise, write the report.
#pragma once

#include "run/run_outcome.hpp"
#include "run/run_settings.hpp"
#include "run/stage_progress.hpp"

namespace morwick {

// Runs every stage on the calling thread, each shown through progress. A run that finds no
// document or no number ends with a warning; a cancelled one ends after the stage it was in,
// with the report of what was done. A failure that ends the run is thrown.
RunOutcome run_stages(const RunSettings& settings, StageProgress& progress);

}  // namespace morwick
