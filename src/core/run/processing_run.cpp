#include "run/processing_run.hpp"

#include <exception>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>

#include "fs/temporary_names.hpp"
#include "platform/diagnostics.hpp"
#include "platform/failure_reason.hpp"
#include "platform/program_directory.hpp"
#include "platform/utf8_path.hpp"
#include "run/results_folder_lock.hpp"
#include "run/run_stages.hpp"
#include "run/stage_progress.hpp"
#include "text/unicode_text.hpp"

namespace fs = std::filesystem;

namespace morwick {
namespace {

// The texts of a start that is refused.
constexpr std::string_view kMissingXmlDirectory = "Выберите существующую директорию с XML файлами";
constexpr std::string_view kMissingList = "Выберите существующий Excel файл со списком номеров";
constexpr std::string_view kFoldersFailed = "не удалось создать папку результатов: ";
constexpr std::string_view kLockFailed = "не удалось занять папку результатов: ";

std::string results_busy_text(const fs::path& output_directory) {
  return "Папка результатов " + path_to_utf8(output_directory) +
         " занята другой обработкой; дождитесь её окончания и начните снова";
}

std::string failure_text(const std::exception& failure) { return describe_failure(failure); }

void create_directory_if_absent(const fs::path& directory) {
  std::error_code error;
  fs::create_directory(system_path(directory), error);
  if (error) throw fs::filesystem_error("cannot create the directory", directory, error);
}

// Makes directory, and first the parents it lacks when the system says they are missing (a
// path in the \\?\ form of a long Windows path cannot be examined level by level).
void create_directory_with_parents(const fs::path& directory) {
  std::error_code error;
  fs::create_directory(system_path(directory), error);
  if (!error) return;
  const fs::path parent = directory.parent_path();
  if (error != std::errc::no_such_file_or_directory || !directory.has_relative_path() || parent == directory) {
    throw fs::filesystem_error("cannot create the directory", directory, error);
  }
  try {
    create_directory_with_parents(parent);
  } catch (const fs::filesystem_error&) {
    // The folder asked for is what the person knows: its own failure is told.
    throw fs::filesystem_error("cannot create the directory", directory, error);
  }
  create_directory_if_absent(directory);
}

// A run that may begin: its settings, and the results folder held for it.
struct LockedRun {
  RunSettings settings;
  std::optional<ResultsFolderLock> lock;
};

// Prepares the run and takes the lock; or why the start is refused.
std::variant<LockedRun, RunOutcome> prepare_and_lock(const RunRequest& request) {
  PreparedRun prepared = prepare_processing_run(request);
  switch (prepared.status) {
    case RunPreparation::ready:
      break;
    case RunPreparation::invalid_xml_directory:
      return RunOutcome::refused_with(std::string(kMissingXmlDirectory));
    case RunPreparation::missing_list:
      return RunOutcome::refused_with(std::string(kMissingList));
    case RunPreparation::folders_failed:
      return RunOutcome::refused_with(std::string(kFoldersFailed) + prepared.error);
  }
  std::optional<ResultsFolderLock> lock;
  try {
    lock = ResultsFolderLock::try_acquire(request.output_directory);
  } catch (const std::exception& failure) {
    return RunOutcome::refused_with(std::string(kLockFailed) + failure_text(failure));
  }
  if (!lock) return RunOutcome::refused_with(results_busy_text(request.output_directory));
  return LockedRun{std::move(prepared.settings), std::move(lock)};
}

RunOutcome failed_run(std::string_view error) {
  return RunOutcome::failed_with("Произошла ошибка при обработке: " + std::string(error));
}

}  // namespace

fs::path default_results_directory() { return program_directory() / path_from_utf8("results"); }

RunPreparation check_run_inputs(std::string_view xml_directory, std::string_view excel_file_path) {
  if (!names_something(xml_directory)) return RunPreparation::invalid_xml_directory;
  // A typo is not "no list".
  if (!excel_file_path.empty() && !names_something(excel_file_path)) return RunPreparation::missing_list;
  return RunPreparation::ready;
}

PreparedRun prepare_processing_run(const RunRequest& request) {
  PreparedRun prepared;
  RunSettings& settings = prepared.settings;
  settings.xml_directory = request.trim_texts ? std::string(trim_white_space(request.xml_text)) : request.xml_text;
  settings.excel_file_path =
      request.trim_texts ? std::string(trim_white_space(request.excel_text)) : request.excel_text;
  settings.output_directory = request.output_directory;
  settings.read_archives = request.read_archives;
  settings.cancel_flag = request.cancel_flag;
  settings.process_ends_after_run = request.process_ends_after_run;
  settings.all_files_dir = request.output_directory / path_from_utf8(kAllCopiesFolder);
  settings.matching_files_dir = request.output_directory / path_from_utf8(kMatchingCopiesFolder);

  // The inputs first: a mistyped folder must not leave empty results folders behind.
  prepared.status = check_run_inputs(settings.xml_directory, settings.excel_file_path);
  if (prepared.status != RunPreparation::ready) return prepared;

  write_diagnostic("Создаем директорию результатов: " + path_to_utf8(settings.output_directory));
  // The results folder with the parents it lacks, as a folder typed on the command line asks;
  // the copy folders inside it.
  for (const fs::path* directory :
       {&settings.output_directory, &settings.all_files_dir, &settings.matching_files_dir}) {
    try {
      if (directory == &settings.output_directory) {
        create_directory_with_parents(*directory);
      } else {
        create_directory_if_absent(*directory);
      }
    } catch (const std::filesystem::filesystem_error& failure) {
      prepared.status = RunPreparation::folders_failed;
      prepared.error = path_to_utf8(failure.path1()) + ": " + failure_reason(failure);
      return prepared;
    } catch (const std::exception& failure) {
      prepared.status = RunPreparation::folders_failed;
      prepared.error = path_to_utf8(*directory) + ": " + failure_reason(failure);
      return prepared;
    }
  }
  prepared.status = RunPreparation::ready;
  return prepared;
}

RunOutcome run_worker(const RunSettings& settings, RunObserver& observer) {
  bool began = false;
  try {
    // What a killed run left half-written; the results folder's lock keeps any live run out.
    // The copy folders' are removed when the run lists them.
    remove_stale_temporaries(settings.output_directory);
    observer.run_began();
    began = true;
    StageProgress progress(observer);
    RunOutcome outcome = run_stages(settings, progress);
    observer.run_ended();
    return outcome;
  } catch (const std::exception& failure) {
    if (began) observer.run_ended();
    return failed_run(failure_text(failure));
  } catch (...) {
    if (began) observer.run_ended();
    return failed_run("неизвестная ошибка");
  }
}

RunOutcome carry_out_run(const RunRequest& request, RunObserver& observer) {
  std::variant<LockedRun, RunOutcome> prepared = prepare_and_lock(request);
  if (RunOutcome* refusal = std::get_if<RunOutcome>(&prepared)) return std::move(*refusal);
  return run_worker(std::get<LockedRun>(prepared).settings, observer);
}

void run_processing_worker(const RunSettings& settings, ProgressSink& sink) {
  ProgressSinkObserver observer(sink);
  show_run_outcome(run_worker(settings, observer), sink);
}

bool run_processing(const RunRequest& request, ProgressSink& sink) {
  std::variant<LockedRun, RunOutcome> prepared = prepare_and_lock(request);
  if (const RunOutcome* refusal = std::get_if<RunOutcome>(&prepared)) {
    show_run_outcome(*refusal, sink);
    return false;
  }
  // The results folder stays held until the outcome was shown.
  run_processing_worker(std::get<LockedRun>(prepared).settings, sink);
  return true;
}

bool start_processing_run(const RunRequest& request, std::shared_ptr<ProgressSink> sink,
                          std::function<void()> on_finished) {
  std::variant<LockedRun, RunOutcome> prepared = prepare_and_lock(request);
  if (const RunOutcome* refusal = std::get_if<RunOutcome>(&prepared)) {
    show_run_outcome(*refusal, *sink);
    return false;
  }
  try {
    std::thread([run = std::move(std::get<LockedRun>(prepared)), sink, on_finished = std::move(on_finished)]() mutable {
      // Nothing may escape a detached thread: that would end the program.
      try {
        run_processing_worker(run.settings, *sink);
      } catch (...) {
        write_diagnostic("Ошибка при обработке: сообщение об ошибке не удалось показать");
      }
      run.lock.reset();  // let go before on_finished, which may start the next run
      try {
        if (on_finished) on_finished();
      } catch (...) {
      }
    }).detach();
  } catch (const std::exception& failure) {
    // No thread could be started: the lock went with the lambda, so the folder is free again.
    show_run_outcome(failed_run(failure_text(failure)), *sink);
    return false;
  }
  return true;
}

}  // namespace morwick
