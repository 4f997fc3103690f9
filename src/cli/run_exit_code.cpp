/*
 * Maps how a run ended to one exit code, looking at the summary only when the kind is done.
 */
#include "run_exit_code.hpp"

#include "interrupt_handler.hpp"
#include "run/results_message.hpp"

namespace morwick::cli {

int exit_code_of(const RunOutcome& outcome) {
  switch (outcome.kind) {
    case RunOutcome::Kind::refused:
    case RunOutcome::Kind::failed:
      return kExitError;
    case RunOutcome::Kind::warning:
      return kExitWarning;
    case RunOutcome::Kind::done:
      break;
  }
  // Tested before the verdict, so a cancelled run that also left files unwritten still reports the
  // interruption.
  if (outcome.summary.cancelled) return kExitInterrupted;
  switch (results_verdict(outcome.summary)) {
    case ResultsVerdict::errors:
      return kExitFilesNotWritten;
    case ResultsVerdict::warnings:
      return kExitListGaveNothing;
    case ResultsVerdict::success:
      break;
  }
  return kExitResults;
}

}  // namespace morwick::cli
