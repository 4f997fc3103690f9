#include "processing_run.hpp"

#include <exception>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "atomic_file.hpp"
#include "copy_matching_files.hpp"
#include "diagnostics.hpp"
#include "excel_processor.hpp"
#include "file_seeker.hpp"
#include "free_space.hpp"
#include "number_set.hpp"
#include "ordered_text_map.hpp"
#include "program_directory.hpp"
#include "report_writer.hpp"
#include "results_folder_lock.hpp"
#include "stage_progress.hpp"
#include "temporary_names.hpp"
#include "unicode_text.hpp"
#include "utf8_path.hpp"

namespace fs = std::filesystem;

namespace morwick {
namespace {

constexpr std::string_view kSearching = "Поиск XML файлов...";
constexpr std::string_view kAnalysing = "Анализ найденных файлов...";
constexpr std::string_view kExtracting = "Извлечение кадастровых номеров...";
constexpr std::string_view kReadingList = "Обработка Excel файла...";
constexpr std::string_view kCopyingListed = "Организация файлов из Excel списка...";
constexpr std::string_view kCopyingAllAfterList = "Копирование всех найденных файлов...";
constexpr std::string_view kCopyingAll = "Организация всех найденных файлов...";
constexpr std::string_view kPreparing = "Подготовка результатов...";
constexpr std::string_view kWritingReport = "Создание отчета...";

constexpr std::string_view kWarningTitle = "Предупреждение";
constexpr std::string_view kErrorTitle = "Ошибка";

// Whether something (a file or a directory) exists at the path; a path whose existence
// cannot be tested counts as naming nothing.
bool names_something(std::string_view path_text) {
  std::error_code error;
  return !path_text.empty() && fs::exists(path_from_utf8(path_text), error);
}

std::string failure_text(const std::exception& failure) { return describe_failure(failure); }

void create_directory_if_absent(const fs::path& directory) {
  std::error_code error;
  fs::create_directory(directory, error);
  if (error) throw fs::filesystem_error("cannot create the directory", directory, error);
}

// The worker's state for one run; every step of it runs on the worker thread.
class Worker {
 public:
  Worker(const RunSettings& settings, ProgressSink& sink) : settings_(settings), sink_(sink) {}

  void run() {
    try {
      _process();
    } catch (const std::exception& failure) {
      _fail(failure_text(failure));
    } catch (...) {
      _fail("неизвестная ошибка");
    }
  }

 private:
  void _process() {
    // What a killed run left half-written; the results folder's lock keeps any live run out.
    for (const fs::path* folder :
         {&settings_.output_directory, &settings_.all_files_dir, &settings_.matching_files_dir}) {
      remove_stale_temporaries(*folder);
    }
    window_ = sink_.show_progress_window();
    progress_.emplace(sink_, *window_);
    progress_->show_stage(kSearching, 10, 30);
    FileSeeker seeker(settings_.xml_directory, path_to_utf8(settings_.all_files_dir));
    seeker.set_results_directory(settings_.output_directory);
    seeker.set_progress_callback([this](std::size_t done, std::size_t total) { progress_->advance(done, total); });

    progress_->show_stage(kAnalysing, 30, 50);
    if (seeker.find_xml_files().empty()) return _end_with_warning("XML файлы не найдены в указанной директории");

    const bool list_given = names_something(settings_.excel_file_path);
    progress_->show_stage(kExtracting, 50, list_given ? 60 : 75);
    const std::vector<CadastralRecord>& records = seeker.process_files();
    if (records.empty()) return _end_with_warning("Кадастровые номера не найдены в XML файлах");

    CadastralToFileMap cadastral_to_file_map;
    for (const CadastralRecord& record : records) {
      cadastral_to_file_map.insert_if_absent(record.number(), record.file_path());
    }
    NumberSet found_numbers;
    for (const auto& entry : cadastral_to_file_map) found_numbers.insert(entry.first);

    bool excel_updated = false;
    std::size_t matching_files_moved = 0;
    OrderedTextMap all_files_moved;
    const auto copy_all = [&] { return seeker.move_files_to_temp(found_numbers); };

    // Tested again here, as the list may have appeared or gone during the extraction.
    if (names_something(settings_.excel_file_path)) {
      progress_->show_stage(kReadingList, 60, 70);
      try {
        ExcelProcessor excel_processor(settings_.excel_file_path);
        if (!excel_processor.load_excel_file()) {
          progress_->show_stage(kCopyingAll, 75, 85);
          all_files_moved = copy_all();
        } else {
          NumberSet matching_numbers;
          for (const std::string& number : excel_processor.get_cadastral_numbers()) {
            if (cadastral_to_file_map.contains(number)) matching_numbers.insert(number);
          }
          if (matching_numbers.empty()) {
            progress_->show_stage(kCopyingAll, 75, 85);
            all_files_moved = copy_all();
          } else {
            const std::string output_excel_path =
                path_to_utf8(settings_.output_directory / path_from_utf8("updated_cadastral_list.xlsx"));
            excel_updated = excel_processor.update_excel_with_file_info(cadastral_to_file_map, output_excel_path);
            progress_->show_stage(kCopyingListed, 70, 80);
            _ensure_space_for_both_rounds(seeker, matching_numbers, cadastral_to_file_map, found_numbers);
            matching_files_moved = copy_matching_files(
                matching_numbers, cadastral_to_file_map, settings_.matching_files_dir,
                [this](std::size_t done, std::size_t total) { progress_->advance(done, total); }, &seeker.copier());
            progress_->show_stage(kCopyingAllAfterList, 80, 85);
            all_files_moved = copy_all();
          }
        }
      } catch (const NotEnoughSpaceError&) {
        throw;  // the copies cannot fit: the run stops here
      } catch (const std::exception& failure) {
        _recover_from_list_failure(failure_text(failure));
        all_files_moved = copy_all();
      } catch (...) {
        _recover_from_list_failure("неизвестная ошибка");
        all_files_moved = copy_all();
      }
    } else {
      progress_->show_stage(kCopyingAll, 75, 85);
      all_files_moved = copy_all();
    }

    progress_->show_stage(kPreparing, 85, 95);
    const SeekerStatistics stats = seeker.get_statistics();
    const NumberSet unique_numbers = seeker.get_unique_cadastral_numbers();
    const std::size_t total_moved = all_files_moved.size();

    progress_->show_stage(kWritingReport, 95, 100);
    create_report(path_to_utf8(settings_.output_directory), stats, unique_numbers, all_files_moved, excel_updated,
                  settings_.excel_file_path, matching_files_moved);

    sink_.close_progress_window(*window_);
    sink_.show_results(stats, unique_numbers.size(), total_moved, excel_updated, matching_files_moved);
  }

  // Each round of copies checks its own space; both are checked together before the first,
  // so that a run that cannot fit stops before any copy.
  void _ensure_space_for_both_rounds(FileSeeker& seeker, const NumberSet& matching_numbers,
                                     const CadastralToFileMap& cadastral_to_file_map, const NumberSet& found_numbers) {
    std::vector<fs::path> sources = seeker.copy_sources(found_numbers);
    for (const std::string& number : matching_numbers) {
      if (const std::string* source = cadastral_to_file_map.find(number)) sources.push_back(path_from_utf8(*source));
    }
    seeker.copier().plan_copies(sources, settings_.output_directory);
  }

  // Any failure in the spreadsheet branch: the run goes on with the copy of all.
  void _recover_from_list_failure(const std::string& error) {
    write_diagnostic("Ошибка при обработке Excel: " + error);
    progress_->show_stage(kCopyingAll, 75, 85);
  }

  void _end_with_warning(std::string_view text) {
    sink_.close_progress_window(*window_);
    sink_.show_warning(kWarningTitle, text);
  }

  void _fail(const std::string& error) {
    if (window_) sink_.close_progress_window(*window_);
    sink_.show_error(kErrorTitle, "Произошла ошибка при обработке: " + error);
  }

  const RunSettings& settings_;
  ProgressSink& sink_;
  std::optional<ProgressWindowId> window_;
  std::optional<StageProgress> progress_;
};

}  // namespace

std::string results_busy_text(const fs::path& output_directory) {
  return "Папка результатов " + path_to_utf8(output_directory) +
         " занята другой обработкой; дождитесь её окончания и начните снова";
}

fs::path default_results_directory() { return program_directory() / path_from_utf8("results"); }

PreparedRun prepare_processing_run(std::string_view xml_text, std::string_view excel_text,
                                   const fs::path& output_directory) {
  PreparedRun prepared;
  RunSettings& settings = prepared.settings;
  settings.xml_directory = std::string(trim_white_space(xml_text));
  settings.excel_file_path = std::string(trim_white_space(excel_text));
  settings.output_directory = output_directory;
  settings.all_files_dir = output_directory / path_from_utf8("all_xml_files");
  settings.matching_files_dir = output_directory / path_from_utf8("matching_cadastral_files");

  write_diagnostic("Создаем директорию результатов: " + path_to_utf8(output_directory));
  for (const fs::path* directory :
       {&settings.output_directory, &settings.all_files_dir, &settings.matching_files_dir}) {
    try {
      create_directory_if_absent(*directory);
    } catch (const std::exception& failure) {
      prepared.status = RunPreparation::folders_failed;
      prepared.error = path_to_utf8(*directory) + ": " + failure_text(failure);
      return prepared;
    }
  }

  prepared.status =
      names_something(settings.xml_directory) ? RunPreparation::ready : RunPreparation::invalid_xml_directory;
  return prepared;
}

void run_processing_worker(const RunSettings& settings, ProgressSink& sink) { Worker(settings, sink).run(); }

PreparedRun start_processing_run(std::string_view xml_text, std::string_view excel_text,
                                 const fs::path& output_directory, std::shared_ptr<ProgressSink> sink,
                                 std::function<void()> on_finished) {
  PreparedRun prepared = prepare_processing_run(xml_text, excel_text, output_directory);
  if (prepared.status != RunPreparation::ready) return prepared;
  std::optional<ResultsFolderLock> lock;
  try {
    lock = ResultsFolderLock::try_acquire(output_directory);
  } catch (const std::exception& failure) {
    prepared.status = RunPreparation::folders_failed;
    prepared.error = path_to_utf8(output_directory) + ": " + failure_text(failure);
    return prepared;
  }
  if (!lock) {
    prepared.status = RunPreparation::results_busy;
    prepared.error = results_busy_text(output_directory);
    return prepared;
  }

  std::thread([settings = prepared.settings, sink = std::move(sink), on_finished = std::move(on_finished),
               lock = std::move(lock)]() mutable {
    // Nothing may escape a detached thread: that would end the program.
    try {
      run_processing_worker(settings, *sink);
    } catch (...) {
      write_diagnostic("Ошибка при обработке: сообщение об ошибке не удалось показать");
    }
    lock.reset();  // before on_finished, which may start the next run
    try {
      if (on_finished) on_finished();
    } catch (...) {
    }
  }).detach();
  return prepared;
}

}  // namespace morwick
