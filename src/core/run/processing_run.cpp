#include "run/processing_run.hpp"

#include <exception>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "copies/copy_round.hpp"
#include "copies/free_space.hpp"
#include "fs/temporary_names.hpp"
#include "number_list/excel_processor.hpp"
#include "platform/diagnostics.hpp"
#include "platform/failure_reason.hpp"
#include "platform/file_identity.hpp"
#include "platform/last_path_component.hpp"
#include "platform/path_kind.hpp"
#include "platform/program_directory.hpp"
#include "platform/utf8_path.hpp"
#include "run/copy_matching_files.hpp"
#include "run/report_writer.hpp"
#include "run/results_folder_lock.hpp"
#include "run/stage_progress.hpp"
#include "seeker/file_seeker.hpp"
#include "text/number_set.hpp"
#include "text/ordered_text_map.hpp"
#include "text/unicode_text.hpp"

namespace fs = std::filesystem;

namespace morwick {
namespace {

// The stages of a run, in the order shown, and the part of the progress bar each fills.
// With a list, the extraction leaves room for the list and its copies.
constexpr Stage kSearching{"Поиск XML файлов...", 10, 30};
constexpr Stage kAnalysing{"Анализ найденных файлов...", 30, 50};
constexpr Stage kExtracting{"Извлечение кадастровых номеров...", 50, 75};
constexpr Stage kExtractingBeforeList{"Извлечение кадастровых номеров...", 50, 60};
constexpr Stage kReadingList{"Обработка Excel файла...", 60, 70};
constexpr Stage kCopyingListed{"Организация файлов из Excel списка...", 70, 80};
constexpr Stage kCopyingAllAfterList{"Копирование всех найденных файлов...", 80, 85};
constexpr Stage kCopyingAll{"Организация всех найденных файлов...", 75, 85};
constexpr Stage kPreparing{"Подготовка результатов...", 85, 95};
constexpr Stage kWritingReport{"Создание отчета...", 95, 100};

constexpr std::string_view kWarningTitle = "Предупреждение";
constexpr std::string_view kErrorTitle = "Ошибка";

// The texts of a start that is refused.
constexpr std::string_view kMissingXmlDirectory = "Выберите существующую директорию с XML файлами";
constexpr std::string_view kMissingList = "Выберите существующий Excel файл со списком номеров";
constexpr std::string_view kFoldersFailed = "не удалось создать папку результатов: ";
constexpr std::string_view kLockFailed = "не удалось занять папку результатов: ";

std::string results_busy_text(const fs::path& output_directory) {
  return "Папка результатов " + path_to_utf8(output_directory) +
         " занята другой обработкой; дождитесь её окончания и начните снова";
}

// Whether something (a file or a directory) exists at the path; a path whose existence
// cannot be tested counts, for the run, as naming nothing.
bool names_something(std::string_view path_text) {
  if (path_text.empty()) return false;
  try {
    return exists_following_links(path_from_utf8(path_text));
  } catch (const std::exception&) {
    return false;
  }
}

std::string failure_text(const std::exception& failure) { return describe_failure(failure); }

void create_directory_if_absent(const fs::path& directory) {
  std::error_code error;
  fs::create_directory(system_path(directory), error);
  if (error) throw fs::filesystem_error("cannot create the directory", directory, error);
}

// What the spreadsheet branch leaves for the rest of the run.
struct ListOutcome {
  bool excel_updated = false;
  std::size_t matching_files_moved = 0;
  std::vector<NamedFailure> failed_writes;  // matching copies, and the workbook when its update failed
  std::optional<ListFindings> findings;
  std::optional<WorkbookFailure> workbook_failure;
};

// A warning that ends the run without a report names what could not be read, as the
// report would have: the person has nothing else to read.
constexpr std::size_t kSkippedNamedInWarning = 10;

std::string with_skipped_inputs(std::string_view warning, const std::vector<NamedFailure>& skipped) {
  std::string text(warning);
  if (skipped.empty()) return text;
  text += "\n\n⚠️ Пропущено файлов и архивов: " + std::to_string(skipped.size());
  for (std::size_t i = 0; i < skipped.size() && i < kSkippedNamedInWarning; ++i) {
    text += "\n• " + skipped[i].path + ": " + skipped[i].reason;
  }
  if (skipped.size() > kSkippedNamedInWarning) {
    text += "\n• и ещё " + std::to_string(skipped.size() - kSkippedNamedInWarning);
  }
  return text;
}

// Whether directory is the results folder or lies inside it (compared by identity, so that
// another spelling of the same folder counts too).
bool lies_in(const fs::path& directory, const fs::path& results_directory) {
  const std::optional<FileIdentity> results = file_identity(results_directory);
  if (!results) return false;
  std::error_code ec;
  const fs::path canonical = fs::weakly_canonical(directory, ec);
  if (ec) return false;
  for (fs::path folder = canonical;; folder = folder.parent_path()) {
    if (file_identity(folder) == results) return true;
    if (!folder.has_relative_path()) return false;
  }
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
  // The stages in their order. A failure of the spreadsheet branch is its own (the run goes
  // on); a failure of any other stage, the copy of all among them, ends the run.
  void _process() {
    // What a killed run left half-written; the results folder's lock keeps any live run out.
    for (const fs::path* folder :
         {&settings_.output_directory, &settings_.all_files_dir, &settings_.matching_files_dir}) {
      remove_stale_temporaries(*folder);
    }
    window_ = sink_.show_progress_window();
    progress_.emplace(sink_, *window_);
    progress_->show_stage(kSearching);
    FileSeeker seeker(settings_.xml_directory, path_to_utf8(settings_.all_files_dir));
    seeker.set_results_directory(settings_.output_directory);
    seeker.set_read_archives(settings_.read_archives);
    seeker.set_progress_callback([this](std::size_t done, std::size_t total) { progress_->advance(done, total); });
    seeker.set_cancel_flag(settings_.cancel_flag.get());

    progress_->show_stage(kAnalysing);
    const bool found_files = !seeker.find_xml_files().empty();
    if (seeker.cancelled()) return _finish(seeker, {}, {});
    if (!found_files) {
      if (lies_in(path_from_utf8(settings_.xml_directory), settings_.output_directory)) {
        return _end_with_warning(
            "Выбрана папка результатов Morwick (или папка внутри неё): её файлы — копии прошлых обработок, они не "
            "читаются. Выберите папку с исходными XML файлами");
      }
      return _end_with_warning(
          with_skipped_inputs("XML файлы не найдены в указанной директории", seeker.skipped_inputs()));
    }

    const bool list_given = names_something(settings_.excel_file_path);
    progress_->show_stage(list_given ? kExtractingBeforeList : kExtracting);
    const std::vector<CadastralRecord>& records = seeker.process_files();
    if (seeker.cancelled()) return _finish(seeker, {}, {});
    if (records.empty()) {
      return _end_with_warning(
          with_skipped_inputs("Кадастровые номера не найдены в XML файлах", seeker.skipped_inputs()));
    }

    CadastralToFileMap cadastral_to_file_map;
    for (const CadastralRecord& record : records) {
      cadastral_to_file_map.insert_if_absent(record.number(), record.file_path());
    }
    NumberSet found_numbers;
    for (const auto& entry : cadastral_to_file_map) found_numbers.insert(entry.first);

    ListOutcome list;
    // Tested again here, as the list may have appeared or gone during the extraction.
    if (names_something(settings_.excel_file_path)) {
      _run_list_branch(seeker, cadastral_to_file_map, found_numbers, list);
    } else {
      progress_->show_stage(kCopyingAll);
    }
    // Its stage was shown by the way taken above.
    const CopiesOfAll all_files_moved = seeker.cancelled() ? CopiesOfAll{} : _copy_all(seeker, found_numbers);
    _finish(seeker, all_files_moved, list);
  }

  struct CopiesOfAll {
    CopyList copies;
  };

  // The report and the results of what was done: the whole run, or a cancelled one so far.
  void _finish(const FileSeeker& seeker, const CopiesOfAll& all_files_moved, const ListOutcome& list) {
    progress_->show_stage(kPreparing);
    RunSummary summary;
    summary.stats = seeker.get_statistics();
    const NumberSet unique_numbers = seeker.get_unique_cadastral_numbers();
    summary.unique_count = unique_numbers.size();
    summary.total_moved = all_files_moved.copies.size();
    summary.excel_updated = list.excel_updated;
    summary.matching_files_count = list.matching_files_moved;
    RunFindings& findings = summary.findings;
    findings.skipped_inputs = seeker.skipped_inputs();
    findings.failed_writes = list.failed_writes;
    findings.failed_writes.insert(findings.failed_writes.end(), seeker.failed_copies().begin(),
                                  seeker.failed_copies().end());
    findings.list = list.findings;
    findings.renamed_copies = seeker.renamed_copies();
    findings.workbook_failure = list.workbook_failure;
    summary.failed_files = findings.failed_writes.size();
    summary.cancelled = seeker.cancelled();
    summary.results_directory = path_to_utf8(settings_.output_directory);

    progress_->show_stage(kWritingReport);
    try {
      create_report(path_to_utf8(settings_.output_directory), summary.stats, unique_numbers, all_files_moved.copies,
                    summary.excel_updated, settings_.excel_file_path, summary.matching_files_count,
                    summary.failed_files, kPlatformLineBreak, findings, summary.cancelled);
    } catch (const std::exception& failure) {
      // The copies and the workbook are written: the report's failure is one more file not written.
      write_diagnostic("Ошибка при создании отчета: " + failure_text(failure));
      findings.report_failure = failure_reason(failure);
      findings.failed_writes.push_back(
          {path_to_utf8(settings_.output_directory / path_from_utf8(kReportFileName)), *findings.report_failure});
      summary.failed_files = findings.failed_writes.size();
    }

    sink_.close_progress_window(*window_);
    sink_.show_results(summary);
  }

  // The copy of all: each record's file into "all_xml_files" under its copy name (the round
  // planned with the list's copies, when there were any); what failed is the seeker's
  // failed_copies().
  CopiesOfAll _copy_all(FileSeeker& seeker, const NumberSet& found_numbers) {
    CopiesOfAll result;
    seeker.set_copy_callback([&](const std::string& number, const std::optional<std::string>& copy_path) {
      if (copy_path) result.copies.emplace_back(number, *copy_path);
    });
    if (planned_all_round_) {
      seeker.move_planned_files(*planned_all_round_);
    } else {
      seeker.move_files_to_temp(found_numbers);
    }
    seeker.set_copy_callback({});  // it refers to result
    return result;
  }

  // The spreadsheet branch under its own guard: any failure in it is written and the run
  // goes on with the copy of all. Ends by showing the stage of the copy of all.
  void _run_list_branch(FileSeeker& seeker, const CadastralToFileMap& cadastral_to_file_map,
                        const NumberSet& found_numbers, ListOutcome& list) {
    progress_->show_stage(kReadingList);
    try {
      _match_list(seeker, cadastral_to_file_map, found_numbers, list);
    } catch (const NotEnoughSpaceError&) {
      throw;  // the copies cannot fit: the run stops here
    } catch (const std::exception& failure) {
      _recover_from_list_failure(failure_text(failure));
    } catch (...) {
      _recover_from_list_failure("неизвестная ошибка");
    }
  }

  void _match_list(FileSeeker& seeker, const CadastralToFileMap& cadastral_to_file_map, const NumberSet& found_numbers,
                   ListOutcome& list) {
    ExcelProcessor excel_processor(settings_.excel_file_path);
    NumberSet matching_numbers;
    ListFindings& findings = list.findings.emplace();
    findings.file_name = last_path_component(settings_.excel_file_path);
    if (excel_processor.load_excel_file()) {
      findings.column = excel_processor.cadastral_column_title();
      for (const std::string& number : excel_processor.get_cadastral_numbers()) {
        ++findings.numbers;
        if (cadastral_to_file_map.contains(number)) {
          matching_numbers.insert(number);
        } else {
          findings.not_found.push_back(number);
        }
      }
    }
    findings.problem = excel_processor.load_problem();
    if (seeker.cancelled()) return;
    // A list that could not be read, or that names none of the numbers found.
    if (matching_numbers.empty()) return progress_->show_stage(kCopyingAll);

    const std::string output_excel_path =
        path_to_utf8(settings_.output_directory / path_from_utf8("updated_cadastral_list.xlsx"));
    list.excel_updated = excel_processor.update_excel_with_file_info(cadastral_to_file_map, output_excel_path);
    if (!list.excel_updated) _record_workbook_failure(excel_processor.update_failure(), output_excel_path, list);
    progress_->show_stage(kCopyingListed);
    // Both rounds of copies are planned and checked together before the first, so that a
    // run that cannot fit stops before any copy.
    const CopyRound matching_round(
        matching_copy_requests(matching_numbers, cadastral_to_file_map, settings_.matching_files_dir, &seeker));
    const CopyRound& all_round = planned_all_round_.emplace(seeker.copy_requests(found_numbers));
    CopyRound::ensure_space_for({&all_round, &matching_round}, settings_.output_directory, seeker.copier());
    const CopyCounts matching_copies = copy_matching_files(
        matching_round, [this](std::size_t done, std::size_t total) { progress_->advance(done, total); }, seeker);
    list.matching_files_moved = matching_copies.made;
    list.failed_writes.insert(list.failed_writes.end(), matching_copies.failures.begin(),
                              matching_copies.failures.end());
    progress_->show_stage(kCopyingAllAfterList);
  }

  static void _record_workbook_failure(const std::exception_ptr& failure, const std::string& path, ListOutcome& list) {
    WorkbookFailure& workbook = list.workbook_failure.emplace();
    workbook.reason = "не удалось записать";
    try {
      if (failure) std::rethrow_exception(failure);
    } catch (const std::system_error& system_failure) {
      workbook.reason = failure_reason(system_failure);
      workbook.may_be_open_elsewhere = may_be_open_elsewhere(system_failure.code());
    } catch (const std::exception& other) {
      workbook.reason = failure_reason(other);
    }
    list.failed_writes.push_back({path, workbook.reason});
  }

  void _recover_from_list_failure(const std::string& error) {
    write_diagnostic("Ошибка при обработке Excel: " + error);
    progress_->show_stage(kCopyingAll);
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
  std::optional<CopyRound> planned_all_round_;
};

// A run that may begin: its settings, and the results folder held for it.
struct LockedRun {
  RunSettings settings;
  std::optional<ResultsFolderLock> lock;
};

// Prepares the run and takes the lock; a refusal is shown through the sink.
std::optional<LockedRun> prepare_and_lock(const RunRequest& request, ProgressSink& sink) {
  PreparedRun prepared = prepare_processing_run(request);
  switch (prepared.status) {
    case RunPreparation::ready:
      break;
    case RunPreparation::invalid_xml_directory:
      sink.show_error(kErrorTitle, kMissingXmlDirectory);
      return std::nullopt;
    case RunPreparation::missing_list:
      sink.show_error(kErrorTitle, kMissingList);
      return std::nullopt;
    case RunPreparation::folders_failed:
      sink.show_error(kErrorTitle, std::string(kFoldersFailed) + prepared.error);
      return std::nullopt;
  }
  std::optional<ResultsFolderLock> lock;
  try {
    lock = ResultsFolderLock::try_acquire(request.output_directory);
  } catch (const std::exception& failure) {
    sink.show_error(kErrorTitle, std::string(kLockFailed) + failure_text(failure));
    return std::nullopt;
  }
  if (!lock) {
    sink.show_error(kErrorTitle, results_busy_text(request.output_directory));
    return std::nullopt;
  }
  return LockedRun{std::move(prepared.settings), std::move(lock)};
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
  settings.all_files_dir = request.output_directory / path_from_utf8(kAllCopiesFolder);
  settings.matching_files_dir = request.output_directory / path_from_utf8(kMatchingCopiesFolder);

  // The inputs first: a mistyped folder must not leave empty results folders behind.
  prepared.status = check_run_inputs(settings.xml_directory, settings.excel_file_path);
  if (prepared.status != RunPreparation::ready) return prepared;

  write_diagnostic("Создаем директорию результатов: " + path_to_utf8(settings.output_directory));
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
  prepared.status = RunPreparation::ready;
  return prepared;
}

void run_processing_worker(const RunSettings& settings, ProgressSink& sink) { Worker(settings, sink).run(); }

bool run_processing(const RunRequest& request, ProgressSink& sink) {
  std::optional<LockedRun> run = prepare_and_lock(request, sink);
  if (!run) return false;
  run_processing_worker(run->settings, sink);
  return true;
}

bool start_processing_run(const RunRequest& request, std::shared_ptr<ProgressSink> sink,
                          std::function<void()> on_finished) {
  std::optional<LockedRun> run = prepare_and_lock(request, *sink);
  if (!run) return false;
  try {
    std::thread([run = std::move(*run), sink, on_finished = std::move(on_finished)]() mutable {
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
    sink->show_error(kErrorTitle, "Произошла ошибка при обработке: " + failure_text(failure));
    return false;
  }
  return true;
}

}  // namespace morwick
