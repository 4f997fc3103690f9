// A processing run without any window in it: preparing the results folder, taking its lock,
// and the worker that drives the run through its stages (walk, read, match the list, plan
// and make the copies, summarise, write the report) and returns how it ended.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "run/progress_sink.hpp"
#include "run/run_observer.hpp"
#include "run/run_outcome.hpp"
#include "run/run_settings.hpp"

namespace morwick {

// What a front end gives to start a run.
struct RunRequest {
  std::string xml_text;    // the XML directory
  std::string excel_text;  // the spreadsheet list; may be empty
  std::filesystem::path output_directory;
  // The window's fields are trimmed; the command line takes its arguments exactly as given.
  bool trim_texts = true;
  bool read_archives = true;  // documents inside *.zip files count too
  // Set by the front end (from any thread, or a signal handler) to cancel the run: it stops
  // before its next file or copy and ends with its report and results. May be null.
  std::shared_ptr<std::atomic<bool>> cancel_flag = nullptr;
  // The program ends once the run has: the run's memory is left to the system then
  // (leave_to_process_end), not freed block by block.
  bool process_ends_after_run = false;
};

enum class RunPreparation {
  ready,                  // folders made, XML directory exists: the worker may start
  invalid_xml_directory,  // the XML directory's text is empty or names nothing
  missing_list,           // the spreadsheet's text is given but names nothing
  folders_failed,         // a folder could not be created; error holds its path and why
};

struct PreparedRun {
  RunPreparation status = RunPreparation::folders_failed;
  RunSettings settings;
  std::string error;
};

// The "results" folder beside the running program.
std::filesystem::path default_results_directory();

// ready when the XML directory's text names something and the spreadsheet's text is empty
// or names something (texts taken as they are); otherwise what is wrong.
RunPreparation check_run_inputs(std::string_view xml_directory, std::string_view excel_file_path);

// Trims both texts when asked, checks the XML directory and a given spreadsheet path, and
// only when both name something writes "Создаем директорию результатов: {output_directory}"
// and creates output_directory with the parents it lacks, then "all_xml_files" and
// "matching_cadastral_files" in it (each only when absent). A folder that cannot be made is
// folders_failed, with its path and the reason in the user's words.
PreparedRun prepare_processing_run(const RunRequest& request);

// The worker: runs every stage on the calling thread, its progress told to observer, and
// returns how the run ended (a failure of any stage is the outcome failed).
RunOutcome run_worker(const RunSettings& settings, RunObserver& observer);

// Prepares the run, takes the results folder's lock and runs the worker on the calling
// thread; the lock is let go on return. A refused start (no XML directory, a list path
// naming nothing, a folder not made, the folder busy with another run) is the outcome refused.
RunOutcome carry_out_run(const RunRequest& request, RunObserver& observer);

// The worker, its progress and outcome shown through sink.
void run_processing_worker(const RunSettings& settings, ProgressSink& sink);

// As carry_out_run, with its progress and outcome (a refusal too) shown through sink; the
// results folder is let go once the outcome was shown. Returns whether the worker ran.
bool run_processing(const RunRequest& request, ProgressSink& sink);

// As run_processing, but the worker runs on a detached background thread (it does not keep
// the program alive) and this returns at once; a refused start is shown on the calling
// thread. on_finished is called on the worker thread after the worker's last message was
// dismissed and the lock let go. The sink must outlive the run. Returns whether a worker started.
bool start_processing_run(const RunRequest& request, std::shared_ptr<ProgressSink> sink,
                          std::function<void()> on_finished = {});

}  // namespace morwick
