// How a run ended, as the run returns it: refused at its start, failed midway, ended by a
// warning (nothing found), or done with its summary. The window shows it; the command line
// turns it into its exit code.
#pragma once

#include <string>

#include "run/run_summary.hpp"

namespace morwick {

struct RunOutcome {
  enum class Kind {
    refused,  // the start was refused (no XML folder, a list naming nothing, the results folder not made or busy)
    failed,   // a failure ended the run midway
    warning,  // nothing to work on: no XML files, or no numbers in them
    done,     // the run went through (or was cancelled): its summary tells what was done
  };
  Kind kind = Kind::failed;
  std::string text;    // refused, failed, warning: what the person is told
  RunSummary summary;  // done

  static RunOutcome refused_with(std::string why) { return {Kind::refused, std::move(why), {}}; }
  static RunOutcome failed_with(std::string why) { return {Kind::failed, std::move(why), {}}; }
  static RunOutcome warning_with(std::string text) { return {Kind::warning, std::move(text), {}}; }
  static RunOutcome done_with(RunSummary summary) { return {Kind::done, {}, std::move(summary)}; }
};

}  // namespace morwick
