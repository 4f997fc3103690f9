// A processing run without any window in it: preparing the results folder, the worker
// that drives the run through its stages, and starting that worker on its own thread.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "progress_sink.hpp"

namespace morwick {

// The five values fixed when a run starts; the worker only reads them.
struct RunSettings {
  std::string xml_directory;                 // trimmed text of the XML directory field
  std::string excel_file_path;               // trimmed text of the spreadsheet field; may be empty
  std::filesystem::path output_directory;    // the "results" folder
  std::filesystem::path all_files_dir;       // "all_xml_files" in it
  std::filesystem::path matching_files_dir;  // "matching_cadastral_files" in it
};

enum class RunPreparation {
  ready,  // folders made, XML directory exists: the worker may start
  invalid_xml_directory,  // show "Ошибка" / "Выберите существующую директорию с XML файлами"
  folders_failed,  // a folder could not be created; error holds the failure's text
  results_busy,    // start_processing_run: another run holds the results folder
};

struct PreparedRun {
  RunPreparation status = RunPreparation::folders_failed;
  RunSettings settings;
  std::string error;
};

// The "results" folder beside the running program.
std::filesystem::path default_results_directory();

// Trims both texts, writes "Создаем директорию результатов: {output_directory}", creates
// output_directory, then "all_xml_files" and "matching_cadastral_files" in it (each only
// when absent, parents not created), and only then checks the XML directory.
PreparedRun prepare_processing_run(std::string_view xml_text, std::string_view excel_text,
                                   const std::filesystem::path& output_directory);

// The text for results_busy, also used by the command line when it finds the folder busy.
std::string results_busy_text(const std::filesystem::path& output_directory);

// The worker: runs every stage on the calling thread and reports through sink.
void run_processing_worker(const RunSettings& settings, ProgressSink& sink);

// Prepares the run and, when ready, starts the worker on a detached background thread
// (it does not keep the program alive) and returns at once. on_finished is called on the
// worker thread after the worker's last message was dismissed. The sink must outlive the run.
// The worker holds the results folder's ResultsFolderLock until it ends; while another run
// (of this or another process) holds it, no worker starts and the status is results_busy.
PreparedRun start_processing_run(std::string_view xml_text, std::string_view excel_text,
                                 const std::filesystem::path& output_directory, std::shared_ptr<ProgressSink> sink,
                                 std::function<void()> on_finished = {});

}  // namespace morwick
