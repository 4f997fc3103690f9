/*
 * Maps an outcome's kind to one message of the sink; refused and failed share the error, and done
 * hands over the summary, not the text.
 */
#include "run/progress_sink.hpp"

namespace morwick {

void show_run_outcome(const RunOutcome& outcome, ProgressSink& sink) {
  switch (outcome.kind) {
    case RunOutcome::Kind::refused:
    case RunOutcome::Kind::failed:
      return sink.show_error("Ошибка", outcome.text);
    case RunOutcome::Kind::warning:
      return sink.show_warning("Предупреждение", outcome.text);
    case RunOutcome::Kind::done:
      return sink.show_results(outcome.summary);
  }
}

}  // namespace morwick
