/*
 * Checks how exit_code_of turns the outcome of a run into the exit code of the process. The
 * helpers build run summaries with one trouble each, or with a trouble and a cancel together, and
 * done wraps a summary as a finished run. The table pairs these outcomes, and runs that never
 * finished, with the codes expected.
 */
#include "run_exit_code.hpp"

#include <gtest/gtest.h>

#include <string>

#include "interrupt_handler.hpp"

namespace morwick::cli {
namespace {

RunOutcome done(RunSummary summary) { return RunOutcome::done_with(std::move(summary)); }

RunSummary with_failed_writes() {
  RunSummary summary;
  summary.findings.failed_writes.push_back({"results/all_xml_files/21_04_0501002_37_a.xml", "нет места на диске"});
  summary.failed_files = 1;
  return summary;
}

RunSummary with_list_problem() {
  RunSummary summary;
  summary.findings.list = ListFindings{"list.csv", std::nullopt, 0, {}, "не книга Excel"};
  return summary;
}

// Carries a failed write and the cancel flag at once, so its case shows which one decides:
// kExitInterrupted is expected, not the 3 that the failed write gives by itself.
RunSummary cancelled_with_failed_writes() {
  RunSummary summary = with_failed_writes();
  summary.cancelled = true;
  return summary;
}

struct ExitCase {
  std::string name;
  RunOutcome outcome;
  int exit_code;
};

class RunExitCode : public ::testing::TestWithParam<ExitCase> {};

TEST_P(RunExitCode, FollowsHowTheRunEnded) { EXPECT_EQ(exit_code_of(GetParam().outcome), GetParam().exit_code); }

// An empty summary gives 0.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, RunExitCode,
    ::testing::Values(ExitCase{"Refused", RunOutcome::refused_with("Выберите существующую директорию с XML файлами"),
                               2},
                      ExitCase{"Failed", RunOutcome::failed_with("Произошла ошибка при обработке: Is a directory"), 2},
                      ExitCase{"Warning", RunOutcome::warning_with("XML файлы не найдены в указанной директории"), 1},
                      ExitCase{"Done", done({}), 0}, ExitCase{"FilesNotWritten", done(with_failed_writes()), 3},
                      ExitCase{"ListGaveNothing", done(with_list_problem()), 4},
                      ExitCase{"CancelledOverAnythingElse", done(cancelled_with_failed_writes()), kExitInterrupted}),
    [](const ::testing::TestParamInfo<ExitCase>& info) { return info.param.name; });

}  // namespace
}  // namespace morwick::cli
