#include "run/run_stages.hpp"

#include <algorithm>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

#include "copies/copy_folder_before.hpp"
#include "copies/copy_plans.hpp"
#include "copies/copy_record.hpp"
#include "copies/copy_round.hpp"
#include "copies/free_space.hpp"
#include "copies/run_copier.hpp"
#include "documents/first_documents.hpp"
#include "fs/atomic_file.hpp"
#include "number_list/excel_processor.hpp"
#include "platform/diagnostics.hpp"
#include "platform/failure_reason.hpp"
#include "platform/file_identity.hpp"
#include "platform/free_memory.hpp"
#include "platform/last_path_component.hpp"
#include "platform/ordered_parallel_map.hpp"
#include "platform/utf8_path.hpp"
#include "run/documents_register.hpp"
#include "run/report_writer.hpp"
#include "run/signature_findings.hpp"
#include "run/written_outputs.hpp"
#include "seeker/document_reading.hpp"
#include "seeker/document_walk.hpp"
#include "seeker/results_folder_layout.hpp"
#include "seeker/seeker_statistics.hpp"
#include "text/content_fingerprint.hpp"
#include "text/number_set.hpp"
#include "text/text_arena.hpp"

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

// A warning that ends the run without a report names what could not be read, as the
// report would have: the person has nothing else to read.
constexpr std::size_t kSkippedNamedInWarning = 10;

constexpr std::string_view kUpdatedWorkbookName = "updated_cadastral_list.xlsx";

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

// What the stages of one run share: its settings, its progress and its cancel flag.
struct RunContext {
  const RunSettings& settings;
  StageProgress& progress;

  bool cancelled() const { return settings.cancel_flag != nullptr && settings.cancel_flag->load(); }
  std::function<void(std::size_t, std::size_t)> advance() const {
    return [this](std::size_t done, std::size_t total) { progress.advance(done, total); };
  }
};

// Runs work on a thread of its own, or here when no thread can be had.
template <typename Work>
std::future<std::invoke_result_t<Work>> start_or_run(Work work) {
  try {
    return std::async(std::launch::async, work);
  } catch (const std::system_error&) {
    std::promise<std::invoke_result_t<Work>> done;
    if constexpr (std::is_void_v<std::invoke_result_t<Work>>) {
      work();
      done.set_value();
    } else {
      done.set_value(work());
    }
    return done.get_future();
  }
}

// The documents of the run, and what of them could not be read.
struct FoundDocuments {
  DocumentList documents;
  std::vector<NamedFailure> skipped;  // the walk's faults first, then the documents' in list order
  // The signatures' checks, made on a thread of their own once the documents are read (waited
  // for, at the latest, when this is dropped: it goes before the documents).
  std::shared_future<void> signature_checks = {};

  // The documents' signatures are all checked once this returns; throws what the checks threw.
  void wait_for_signature_checks() const {
    if (signature_checks.valid()) signature_checks.get();
  }
};

// Stage 1: the walk. The results folder and its copies are left out.
FoundDocuments walk(const RunContext& run) {
  const RunSettings& settings = run.settings;
  WalkedDocumentList walked = walk_documents({folder_from_utf8(settings.xml_directory),
                                              {settings.all_files_dir, settings.output_directory},
                                              settings.read_archives,
                                              0,
                                              settings.cancel_flag.get(),
                                              true,
                                              true});
  return {std::move(walked.documents), std::move(walked.skipped)};
}

// Stage 2: every document's numbers.
// The signers' keys are checked on a thread of their own, while the copies are planned and made
// (the digests were taken from the bytes read).
void read(const RunContext& run, FoundDocuments& found) {
  ReadingResult read = read_documents(found.documents, {0, run.settings.cancel_flag.get(), run.advance(), true, true});
  found.skipped.insert(found.skipped.end(), read.skipped.begin(), read.skipped.end());
  found.signature_checks = start_or_run([&documents = found.documents] { complete_signature_checks(documents); });
}

// The copies of one round: what was made and what was not.
struct MadeCopies {
  CopyList copies;                         // (number, copy name) of the round's requests, in the order made
  std::vector<NamedFailure> failures;      // copies and signatures' copies not written
  std::vector<NamedFailure> renamed = {};  // copies named otherwise than their document
  // Each copy made or kept, with the signatures' copies beside it, as the record will tell it:
  // one of written, or the earlier record's entry for a copy left as it was.
  std::vector<const RecordedCopy*> recorded = {};
  // The entries of the copies this run wrote (a deque keeps them in place). They refer to what
  // the run keeps to its end (the documents' places, the plan's names and examined sources),
  // and to written_texts for what was made for them alone: their signatures' copies' names.
  std::deque<RecordedCopy> written = {};
  TextArena written_texts = {};
  std::vector<std::size_t> made_requests = {};  // the round's requests each of recorded was made for
};

// The state of the file at path (UTF-8) now; zeros (which match no file) when it cannot be examined.
FileFacts facts_of(const std::string& path) {
  std::error_code ec;
  return file_facts_at(path, ec).value_or(FileFacts{});
}

// Whether the request's copy, and its signatures' copies, still hold the bytes the record says
// an earlier run wrote there for the same document from the same sources: the record's entry
// (whose files are as they are now), or null.
const RecordedCopy* holds_its_bytes(const CopyRound& round, std::size_t i, const CopyRecord& record,
                                    std::string_view folder) {
  const CopyRequest& request = round.requests()[i];
  const Document& document = round.document_of(request);
  const std::string_view name = request.name;
  const RecordedCopy* recorded = record.find(folder, name);
  if (recorded == nullptr || recorded->name() != name || recorded->document != document.place) return nullptr;
  const auto unchanged = [](const RecordedFile& file, std::string_view source, const std::string& path) {
    return !source.empty() && file.source == source && same_file_state(facts_of(path), file.written);
  };
  if (!unchanged(recorded->copy, round.source_key(i), round.destination_text_of(request))) return nullptr;
  const std::vector<std::string> names = signature_copy_names(document, name);
  const std::vector<std::string_view> sources = round.signature_source_keys(i);
  if (recorded->signatures.size() != names.size()) return nullptr;
  for (std::size_t s = 0; s < names.size(); ++s) {
    const RecordedFile& signature = recorded->signatures[s];
    if (signature.name != names[s] || !unchanged(signature, sources[s], round.text_in_folder(names[s]))) {
      return nullptr;
    }
  }
  return recorded;
}

// Leaves as they are the copies that still hold their sources' bytes: a second run with nothing
// changed writes nothing, and needs no room on the disk.
// The copies are examined on all cores, a few hundred to a task: each costs a look at a file or
// two, which on a large folder is most of a re-run.
// Returns, for each request, the record's entry of the copy kept for it (null for the others).
std::vector<const RecordedCopy*> keep_unchanged_copies(CopyRound& round, const CopyRecord& record,
                                                       std::string_view folder) {
  const std::size_t count = round.requests().size();
  std::vector<const RecordedCopy*> kept(count, nullptr);
  if (record.state() != CopyRecord::State::read) return kept;
  parallel_for(count, 256, 0, [&](std::size_t i) { kept[i] = holds_its_bytes(round, i, record, folder); });
  for (std::size_t i = 0; i < count; ++i) {
    if (kept[i] == nullptr) continue;
    round.keep(i, kept[i]->copy.written);
    if (!round.kept(i)) kept[i] = nullptr;
  }
  return kept;
}

// Each copy of result for the record, into made: a kept one as the record had it, a written one
// with its sources and the files as written (its signatures' copies that could not be written left out).
// The entries refer to round, to its documents and to record, which all stay until the run's end.
void record_copies_made(const CopyRound& round, const CopyRoundResult& result,
                        const std::vector<const RecordedCopy*>& kept, MadeCopies& made) {
  made.recorded.reserve(result.copied.size());
  std::size_t next_written = 0;  // in result.written
  for (const std::size_t i : result.copied) {
    const CopyRequest& request = round.requests()[i];
    const std::string_view name = request.name;
    if (round.kept(i)) {
      made.recorded.push_back(kept[i]);
      continue;
    }
    const WrittenFiles& written = result.written[next_written++];
    const Document& document = round.document_of(request);
    RecordedCopy copy{{name, round.source_key(i), written.copy}, document.place, {}};
    const std::vector<std::string_view> sources = round.signature_source_keys(i);
    const std::vector<std::string> names = signature_copy_names(document, name);
    for (std::size_t s = 0; s < names.size() && s < written.signatures.size(); ++s) {
      if (!written.signatures[s]) continue;
      copy.signatures.push_back({made.written_texts.keep(names[s]), sources[s], *written.signatures[s]});
    }
    made.recorded.push_back(&made.written.emplace_back(std::move(copy)));
  }
}

MadeCopies copy_round(const RunContext& run, const CopyRound& round, RunCopier& copier, std::string_view copied_line,
                      const std::vector<const RecordedCopy*>& kept) {
  CopyRoundEvents events;
  events.copied_line = copied_line;
  events.progress = run.advance();
  events.cancel_flag = run.settings.cancel_flag.get();
  CopyRoundResult result = round.run(copier, events);
  MadeCopies made;
  made.copies.reserve(result.copied.size());
  for (const std::size_t i : result.copied) {
    const CopyRequest& request = round.requests()[i];
    made.copies.emplace_back(request.number, request.name);
  }
  made.renamed = renamed_copies_of(round, result);
  record_copies_made(round, result, kept, made);
  made.made_requests = std::move(result.copied);
  made.failures = std::move(result.failures);
  return made;
}

// An output of the run (the updated workbook, the record of the copies, the register) that an
// earlier run may have written with the same content.
struct EndOutput {
  std::string_view name;      // in the results folder
  std::uint64_t fingerprint;  // of what this run would write
  bool written = false;       // false: left as it was, or not written
  std::optional<NamedFailure> failure = std::nullopt;
};

// What the list gave and what was made of it.
struct ListOutcome {
  bool excel_updated = false;
  std::vector<NamedFailure> failed_writes;  // the workbook, when its update failed
  std::optional<ListFindings> findings;
  std::optional<WorkbookFailure> workbook_failure;
  NumberSet matching_numbers;  // listed and found: each gets a copy in "matching_cadastral_files"
  std::optional<ExcelProcessor> workbook = std::nullopt;    // the list read, to be written updated
  std::optional<EndOutput> workbook_output = std::nullopt;  // once written, or found as it would be
  // Each number's first file, as the workbook tells it: made while the copies are planned.
  std::future<CadastralToFileViews> file_map = {};
  // The workbook, written while the copies of all are made; waited for before the summary (and
  // when this is dropped, which must come before what it reads).
  std::future<void> workbook_written = {};

  void wait_for_workbook() const {
    if (workbook_written.valid()) workbook_written.wait();
  }
};

// The list as read, with whether its numbers could be taken from it.
struct ReadList {
  ExcelProcessor workbook;
  bool loaded = false;
};

// The list does not depend on the documents: it is read while they are.
std::future<ReadList> start_reading_list(const RunSettings& settings) {
  return start_or_run([&settings] {
    ReadList read{ExcelProcessor(settings.excel_file_path)};
    read.loaded = read.workbook.load_excel_file();
    return read;
  });
}

// Stage 3, with a list: its numbers matched against those found. Ends by showing the stage of
// the copies that follow, unless cancelled.
void match_list(const RunContext& run, const FirstDocuments& first_documents, std::future<ReadList>& list_read,
                ListOutcome& list) {
  const RunSettings& settings = run.settings;
  ReadList read = list_read.get();
  ExcelProcessor& excel_processor = list.workbook.emplace(std::move(read.workbook));
  NumberSet matching_numbers;
  ListFindings& findings = list.findings.emplace();
  findings.file_name = last_path_component(settings.excel_file_path);
  if (read.loaded) {
    findings.column = excel_processor.cadastral_column_title();
    for (const std::string& number : excel_processor.get_cadastral_numbers()) {
      ++findings.numbers;
      if (first_documents.contains(number)) {
        matching_numbers.insert(number);
      } else {
        findings.not_found.push_back(number);
      }
    }
  }
  findings.problem = excel_processor.load_problem();
  findings.passed_over = excel_processor.passed_over_cells();
  findings.unreadable_cells = excel_processor.unreadable_cells();
  if (run.cancelled()) return;
  // A list that could not be read, or that names none of the numbers found.
  if (matching_numbers.empty()) {
    list.workbook.reset();  // nothing to write: its table need not stay in memory
    return run.progress.show_stage(kCopyingAll);
  }
  list.matching_numbers = std::move(matching_numbers);
  run.progress.show_stage(kCopyingListed);
}

// The updated workbook as one more file not written, for failure.
void workbook_failed(const RunContext& run, WriteFailure failure, ListOutcome& list) {
  const fs::path path = run.settings.output_directory / path_from_utf8(kUpdatedWorkbookName);
  list.failed_writes.push_back({path_to_utf8(path), failure.reason});
  list.workbook_failure = std::move(failure);
}

// Stage 5, with a list that matched: the updated workbook, each found file's cell opening the
// number's copy in "matching_cadastral_files" where one was made. A workbook that an earlier
// run wrote with this very content, and that nobody has changed since, is left as it is.
void write_updated_workbook(const RunContext& run, const DocumentList& documents, const FirstDocuments& first_documents,
                            const CopyList& matching_copies, const WrittenOutputs& earlier, ListOutcome& list) {
  CadastralToFileMap copy_paths;
  for (const auto& [number, copy_path] : matching_copies) {
    copy_paths.set(std::string(number), std::string(kMatchingCopiesFolder) + "/" + last_path_component(copy_path));
  }
  const fs::path& folder = run.settings.output_directory;
  const fs::path output_excel_path = folder / path_from_utf8(kUpdatedWorkbookName);
  const CadastralToFileViews copy_path_views = views_of(copy_paths);
  const std::optional<std::uint64_t> fingerprint = list.workbook->prepare_update(
      list.file_map.valid() ? list.file_map.get() : first_documents.to_file_map(documents), &copy_path_views);
  if (fingerprint && earlier.holds(folder, kUpdatedWorkbookName, *fingerprint)) {
    write_diagnostic("Обновленный Excel файл не изменился: " + path_to_utf8(output_excel_path));
    list.excel_updated = true;
    list.workbook_output = EndOutput{kUpdatedWorkbookName, *fingerprint};
  } else if (fingerprint) {
    list.excel_updated = list.workbook->write_prepared_update(path_to_utf8(output_excel_path));
    if (list.excel_updated) list.workbook_output = EndOutput{kUpdatedWorkbookName, *fingerprint, true};
  }
  if (!list.excel_updated) {
    workbook_failed(run, list.workbook->update_failure().value_or(WriteFailure{"не удалось записать", false}), list);
  }
  list.workbook.reset();
}

// The updated workbook not written for a failure outside its writing (memory, most likely).
void workbook_not_written(const RunContext& run, const std::string& error, ListOutcome& list) {
  write_diagnostic("Ошибка при обработке Excel: " + error);
  list.excel_updated = false;
  workbook_failed(run, WriteFailure{"не удалось записать", false}, list);
  list.workbook.reset();
}

// The run's rounds of copies.
struct CopyPlan {
  std::optional<CopyRound> matching;  // when the list matched
  CopyRound all;
  // For each request of each round, the record's entry of the copy left as it was, or null.
  std::vector<const RecordedCopy*> kept_matching = {};
  std::vector<const RecordedCopy*> kept_all = {};
};

// The copies a run made.
struct RunCopies {
  MadeCopies matching;
  MadeCopies all;
};

// What the stages of copies share: the copy folders as the run found them and what earlier
// runs recorded of them, the plan, and the copies made.
struct Copying {
  explicit Copying(const RunSettings& settings)
      : earlier_outputs(WrittenOutputs::read(settings.output_directory)),
        record(CopyRecord::read(settings.output_directory)),
        all_before(settings.all_files_dir, std::string(kAllCopiesFolder), record),
        matching_before(settings.matching_files_dir, std::string(kMatchingCopiesFolder), record) {}
  Copying(const Copying&) = delete;  // the folders refer to the record
  Copying& operator=(const Copying&) = delete;

  WrittenOutputs earlier_outputs;  // what earlier runs recorded of the outputs they wrote
  CopyRecord record;
  CopyFolderBefore all_before;
  CopyFolderBefore matching_before;
  RunCopier copier;  // a document copied twice in the run is stored once
  std::optional<CopyPlan> plan;
  bool space_ensured = false;  // for every round planned
  RunCopies made;
};

// Stage 4: the copies planned, each document once per number into "all_xml_files" and, for
// the listed numbers, the first document of each into "matching_cadastral_files"; both rounds
// checked together before the first copy, so that a run that cannot fit stops before any. A name
// that earlier runs gave to another document is never taken; a copy that still holds its
// source's bytes is left as it is. The copies of all first: they need no list.
void plan_copies_of_all_round(const RunContext& run, const DocumentList& documents, Copying& copying) {
  CopyRound all(run.settings.all_files_dir, plan_copies_of_all(documents, nullptr, &copying.all_before), documents);
  std::vector<const RecordedCopy*> kept_all = keep_unchanged_copies(all, copying.record, kAllCopiesFolder);
  copying.plan.emplace(CopyPlan{std::nullopt, std::move(all), {}, std::move(kept_all)});
}

void plan_matching_round(const RunContext& run, const DocumentList& documents, const FirstDocuments& first_documents,
                         const NumberSet& matching_numbers, Copying& copying) {
  CopyPlan& plan = *copying.plan;
  plan.matching.emplace(run.settings.matching_files_dir,
                        plan_matching_copies(documents, first_documents, matching_numbers, &copying.matching_before),
                        documents);
  plan.kept_matching = keep_unchanged_copies(*plan.matching, copying.record, kMatchingCopiesFolder);
}

// Throws NotEnoughSpaceError when the rounds planned cannot fit on the disk together.
void ensure_space_for_plan(const RunContext& run, Copying& copying) {
  const CopyPlan& plan = *copying.plan;
  if (plan.matching) {
    CopyRound::ensure_space_for({&plan.all, &*plan.matching}, run.settings.output_directory, copying.copier);
  } else {
    CopyRound::ensure_space_for({&plan.all}, run.settings.all_files_dir, copying.copier);
  }
  copying.space_ensured = true;
}

// Stages 3 to 5 with a list: its numbers, both rounds of copies planned, the matching copies
// made and the updated workbook. Ends by showing the stage of the copies of all, unless cancelled.
void list_stages(const RunContext& run, const DocumentList& documents, const FirstDocuments& first_documents,
                 std::future<ReadList>& list_read, ListOutcome& list, Copying& copying) {
  match_list(run, first_documents, list_read, list);
  if (list.matching_numbers.empty()) return;
  plan_matching_round(run, documents, first_documents, list.matching_numbers, copying);
  ensure_space_for_plan(run, copying);
  const CopyPlan& plan = *copying.plan;
  copying.made.matching =
      copy_round(run, *plan.matching, copying.copier, "Файл скопирован в matching: ", plan.kept_matching);
  // It reads only what the run found and the matching copies made.
  list.workbook_written = start_or_run([&run, &documents, &first_documents, &copying, &list] {
    try {
      write_updated_workbook(run, documents, first_documents, copying.made.matching.copies, copying.earlier_outputs,
                             list);
    } catch (const std::exception& failure) {
      workbook_not_written(run, describe_failure(failure), list);
    } catch (...) {
      workbook_not_written(run, "неизвестная ошибка", list);
    }
  });
  run.progress.show_stage(kCopyingAllAfterList);
}

// The list's stages under their own guard: any failure in them is written and the run goes
// on with the copies of all, the updated workbook still written when the list matched; only
// copies that cannot fit on the disk end the run.
void list_stages_guarded(const RunContext& run, const DocumentList& documents, const FirstDocuments& first_documents,
                         std::future<ReadList>& list_read, ListOutcome& list, Copying& copying) {
  run.progress.show_stage(kReadingList);
  const auto recover = [&](const std::string& error) {
    write_diagnostic("Ошибка при обработке Excel: " + error);
    // Unless it is being written already.
    if (!list.workbook_written.valid() && list.workbook && !list.matching_numbers.empty()) {
      write_updated_workbook(run, documents, first_documents, copying.made.matching.copies, copying.earlier_outputs,
                             list);
    }
    run.progress.show_stage(kCopyingAll);
  };
  try {
    list_stages(run, documents, first_documents, list_read, list, copying);
  } catch (const NotEnoughSpaceError&) {
    throw;
  } catch (const std::exception& failure) {
    recover(describe_failure(failure));
  } catch (...) {
    recover("неизвестная ошибка");
  }
}

// Stage 5: the copies of all (checked for room with the list's copies, when there were any).
void copy_all(const RunContext& run, Copying& copying) {
  if (run.cancelled()) return;
  if (!copying.space_ensured) ensure_space_for_plan(run, copying);
  copying.made.all = copy_round(run, copying.plan->all, copying.copier, "Файл скопирован: ", copying.plan->kept_all);
}

// The names this run wrote into one copy folder: its copies and their signatures' copies.
std::vector<std::string_view> written_names(const MadeCopies& made) {
  std::vector<std::string_view> names;
  for (const RecordedCopy* copy : made.recorded) {
    names.push_back(copy->name());
    for (const RecordedFile& signature : copy->signatures) names.push_back(signature.name);
  }
  return names;
}

// Writes the output named output.name with write(path), unless the one there is what earlier
// holds for the same content. A failure is a diagnostic line and the output's failure.
template <typename Write>
void write_unless_unchanged(const RunContext& run, const WrittenOutputs& earlier, EndOutput& output, Write write) {
  const fs::path& folder = run.settings.output_directory;
  if (earlier.holds(folder, output.name, output.fingerprint)) return;
  const fs::path path = folder / path_from_utf8(output.name);
  try {
    write(path);
    output.written = true;
  } catch (const std::exception& failure) {
    write_diagnostic("Ошибка при записи " + path_to_utf8(path) + ": " + describe_failure(failure));
    output.failure = NamedFailure{path_to_utf8(path), failure_reason(failure)};
  }
}

// Stage 6: the record of the copies, for the next run: what earlier runs recorded of the
// files still there, and this run's copies.
EndOutput record_copies(const RunContext& run, const Copying& copying, const WrittenOutputs& earlier) {
  const std::pair<std::string_view, const MadeCopies*> rounds[] = {{kAllCopiesFolder, &copying.made.all},
                                                                   {kMatchingCopiesFolder, &copying.made.matching}};
  // Nothing written, and the record read holds every entry there is to tell: it stays as it is
  // while nobody has changed it since it was written.
  const bool nothing_written = copying.made.all.written.empty() && copying.made.matching.written.empty();
  const auto left_as_it_is = [&](std::size_t entries) -> std::optional<EndOutput> {
    if (copying.record.state() != CopyRecord::State::read || !nothing_written || entries != copying.record.size()) {
      return std::nullopt;
    }
    const auto fingerprint = earlier.fingerprint_if_unchanged(run.settings.output_directory, kCopyRecordName);
    if (!fingerprint) return std::nullopt;
    return EndOutput{kCopyRecordName, *fingerprint};
  };
  // Every copy left as it was, and every earlier entry among them (each entry is kept once at
  // most: its name is one request's): known without gathering the entries.
  if (const auto kept = left_as_it_is(copying.made.all.recorded.size() + copying.made.matching.recorded.size())) {
    return *kept;
  }
  // The earlier entries that this run's copies stand in place of: those of copies left as they
  // were, and those of the names written again.
  // (Sorted, to be searched: a set would take a node for each.)
  std::vector<const RecordedCopy*> replaced;
  for (const auto& [folder, made] : rounds) {
    replaced.insert(replaced.end(), made->recorded.begin(), made->recorded.end());
    for (const RecordedCopy& copy : made->written) {
      if (const RecordedCopy* before = copying.record.find(folder, copy.name())) replaced.push_back(before);
    }
  }
  std::sort(replaced.begin(), replaced.end(), std::less<>());
  CopyRecord::Copies next;
  for (const auto& [folder, copy] : copying.record.copies()) {
    const CopyFolderBefore& before = folder == kAllCopiesFolder ? copying.all_before : copying.matching_before;
    if (!std::binary_search(replaced.begin(), replaced.end(), copy, std::less<>()) && before.held(copy->name())) {
      next.emplace_back(folder, copy);
    }
  }
  for (const auto& [folder, made] : rounds) {
    for (const RecordedCopy* copy : made->recorded) next.emplace_back(folder, copy);
  }
  // Every earlier entry kept or still standing.
  if (const auto kept = left_as_it_is(next.size())) return *kept;
  // The text is made twice, for its fingerprint and when it is written, rather than held.
  ContentFingerprint fingerprint;
  CopyRecord::write_text_of(next, [&](std::string_view piece) { fingerprint.add(piece); });
  EndOutput output{kCopyRecordName, fingerprint.value()};
  write_unless_unchanged(run, earlier, output, [&](const fs::path& path) {
    AtomicFileWriter writer(path);
    CopyRecord::write_text_of(next, [&](std::string_view piece) { writer.write(piece); });
    writer.commit();
  });
  return output;
}

// The copies of all_xml_files for the register, in the order planned, with what was made of each.
std::vector<RegisteredCopy> registered_copies(const Copying& copying) {
  std::vector<RegisteredCopy> copies;
  if (!copying.plan) return copies;
  const std::vector<CopyRequest>& requests = copying.plan->all.requests();
  const MadeCopies& made = copying.made.all;
  copies.reserve(requests.size());
  std::size_t k = 0;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const RecordedCopy* copy = nullptr;
    if (k < made.made_requests.size() && made.made_requests[k] == i) copy = made.recorded[k++];
    copies.push_back({requests[i].document, requests[i].number, copy});
  }
  return copies;
}

// Stage 7: the register of the documents.
EndOutput write_register(const RunContext& run, const DocumentList& documents, const Copying& copying,
                         const WrittenOutputs& earlier) {
  // The list of copies goes once the register's rows are made.
  const DocumentsRegister documents_register(documents, registered_copies(copying));
  EndOutput output{kDocumentsRegisterName, documents_register.fingerprint()};
  write_unless_unchanged(run, earlier, output, [&](const fs::path& path) { documents_register.write(path); });
  return output;
}

// Stage 8: what the next run needs to tell the outputs this one wrote; a record not written
// only makes the next run write them again.
void record_end_outputs(const RunContext& run, const WrittenOutputs& earlier, const std::vector<EndOutput>& outputs) {
  const fs::path& folder = run.settings.output_directory;
  WrittenOutputs next;
  for (const EndOutput& output : outputs) {
    if (output.written) {
      next.set_written(folder, output.name, output.fingerprint);
    } else if (!output.failure) {
      next.set_kept(output.name, earlier);
    }
  }
  try {
    next.write(folder);
  } catch (const std::exception& failure) {
    write_diagnostic("Ошибка при записи " + path_to_utf8(folder / path_from_utf8(kWrittenOutputsName)) + ": " +
                     describe_failure(failure));
  }
}

// What earlier runs left in the copy folders, and whether the names were chosen without
// their record.
void tell_earlier_copies(const Copying& copying, RunFindings& findings) {
  findings.earlier_copies = copying.all_before.left_from_earlier(written_names(copying.made.all));
  for (NamedFailure& file : copying.matching_before.left_from_earlier(written_names(copying.made.matching))) {
    findings.earlier_copies.push_back(std::move(file));
  }
  const bool held_files = copying.all_before.held_files() || copying.matching_before.held_files();
  if (held_files && copying.record.state() == CopyRecord::State::absent) {
    findings.copy_record_problem = "Записи о копиях прежних обработок нет";
  } else if (held_files && copying.record.state() == CopyRecord::State::damaged) {
    findings.copy_record_problem = "Запись о копиях прежних обработок повреждена";
  }
}

// Stage 9: the summary of what was done (the whole run, or a cancelled one so far), but for
// the list's part (add_list_outcome): made while the updated workbook is. The outputs of the
// run's end that could not be written are added once they are.
RunSummary summarise(const RunContext& run, const FoundDocuments& found, const FirstDocuments* first_documents,
                     const Copying* copying) {
  static const RunCopies kNoCopies;
  const RunCopies& copies = copying != nullptr ? copying->made : kNoCopies;
  const MadeCopies& all_copies = copies.all;
  RunSummary summary;
  summary.stats = first_documents != nullptr ? statistics_of(found.documents, first_documents->size())
                                             : statistics_of(found.documents);
  summary.unique_count = summary.stats.unique_cadastral_numbers;
  summary.total_moved = all_copies.copies.size();
  summary.matching_files_count = copies.matching.copies.size();
  RunFindings& findings = summary.findings;
  findings.skipped_inputs = found.skipped;
  for (const MadeCopies* round : {&copies.matching, &copies.all}) {
    findings.failed_writes.insert(findings.failed_writes.end(), round->failures.begin(), round->failures.end());
  }
  findings.renamed_copies = all_copies.renamed;
  findings.documents_by_kind = documents_by_kind(found.documents);
  findings.signatures = signature_findings(found.documents);
  if (copying != nullptr) tell_earlier_copies(*copying, findings);
  summary.failed_files = findings.failed_writes.size();
  summary.cancelled = run.cancelled();
  summary.results_directory = path_to_utf8(run.settings.output_directory);
  return summary;
}

// The list's part of the summary, once its workbook is written.
void add_list_outcome(const ListOutcome& list, RunSummary& summary) {
  RunFindings& findings = summary.findings;
  summary.excel_updated = list.excel_updated;
  // The workbook and the matching copies were written before the copies of all.
  findings.failed_writes.insert(findings.failed_writes.begin(), list.failed_writes.begin(), list.failed_writes.end());
  findings.list = list.findings;
  findings.workbook_failure = list.workbook_failure;
  summary.failed_files = findings.failed_writes.size();
}

// An output of the run's end (the record of the copies, the register) that could not be written.
void add_failed_write(RunSummary& summary, const NamedFailure& failure) {
  summary.findings.failed_writes.push_back(failure);
  summary.failed_files = summary.findings.failed_writes.size();
}

// Every number found, in the order the report lists them: views of the documents' numbers.
NumbersInOrder numbers_in_order(const DocumentList& documents, const FirstDocuments* first_documents) {
  NumbersInOrder numbers;
  if (first_documents != nullptr) {
    for (const auto& [number, document] : first_documents->entries()) numbers.push_back(number);
  } else {
    for (const Document& document : documents)
      numbers.insert(numbers.end(), document.numbers().begin(), document.numbers().end());
  }
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

// Stage 10: the report, left as it is when earlier (null for a run cancelled before the copies)
// holds the one there with this content. Its failure is one more file not written: the copies
// and the workbook are.
EndOutput write_report(const RunContext& run, const DocumentList& documents, const FirstDocuments* first_documents,
                       std::future<NumbersInOrder>* numbers_later, const CopyList& copies,
                       const WrittenOutputs* earlier, RunSummary& summary) {
  RunFindings& findings = summary.findings;
  const fs::path& folder = run.settings.output_directory;
  EndOutput output{kReportFileName, 0};
  try {
    const NumbersInOrder unique_numbers = numbers_later != nullptr && numbers_later->valid()
                                              ? numbers_later->get()
                                              : numbers_in_order(documents, first_documents);
    if (earlier != nullptr) {
      output.fingerprint = report_fingerprint(summary.stats, unique_numbers, copies, summary.excel_updated,
                                              run.settings.excel_file_path, summary.matching_files_count,
                                              summary.failed_files, kPlatformLineBreak, findings, summary.cancelled);
      if (earlier->holds(folder, kReportFileName, output.fingerprint)) {
        write_diagnostic("Отчет не изменился: " + path_to_utf8(folder / path_from_utf8(kReportFileName)));
        return output;
      }
    }
    create_report(path_to_utf8(folder), summary.stats, unique_numbers, copies, summary.excel_updated,
                  run.settings.excel_file_path, summary.matching_files_count, summary.failed_files, kPlatformLineBreak,
                  findings, summary.cancelled);
    output.written = earlier != nullptr;
  } catch (const std::exception& failure) {
    write_diagnostic("Ошибка при создании отчета: " + describe_failure(failure));
    findings.report_failure = failure_reason(failure);
    output.failure = NamedFailure{path_to_utf8(folder / path_from_utf8(kReportFileName)), *findings.report_failure};
    findings.failed_writes.push_back(*output.failure);
    summary.failed_files = findings.failed_writes.size();
  }
  return output;
}

// The end of a run that found something: the summary and the report.
// first_documents and copying: null when the run was cancelled before them.
RunOutcome finish(const RunContext& run, const FoundDocuments& found, const FirstDocuments* first_documents,
                  std::future<NumbersInOrder>* numbers_later, const Copying* copying, const ListOutcome& list) {
  run.progress.show_stage(kPreparing);
  // What the planning and the copies freed, on several threads, goes back before the threads
  // of the outputs below take memory of their own.
  return_freed_memory();
  found.wait_for_signature_checks();
  RunSummary summary;
  if (copying != nullptr) {
    const WrittenOutputs& earlier = copying->earlier_outputs;
    // The register takes longest to write (its workbook is compressed); the record is written
    // and the summary made meanwhile, and the summary's list part added once the updated
    // workbook is. All of them only read what the run made.
    std::future<EndOutput> register_later =
        start_or_run([&] { return write_register(run, found.documents, *copying, earlier); });
    std::future<RunSummary> summary_later =
        start_or_run([&] { return summarise(run, found, first_documents, copying); });
    const EndOutput record = record_copies(run, *copying, earlier);
    list.wait_for_workbook();
    summary = summary_later.get();
    add_list_outcome(list, summary);
    const EndOutput documents_register = register_later.get();
    for (const EndOutput* output : {&record, &documents_register}) {
      if (output->failure) add_failed_write(summary, *output->failure);
    }
    summary.findings.register_written = !documents_register.failure;
    std::vector<EndOutput> outputs = {record, documents_register};
    if (list.workbook_output) outputs.push_back(*list.workbook_output);
    run.progress.show_stage(kWritingReport);
    outputs.push_back(write_report(run, found.documents, first_documents, numbers_later, copying->made.all.copies,
                                   &earlier, summary));
    record_end_outputs(run, earlier, outputs);
  } else {
    list.wait_for_workbook();
    summary = summarise(run, found, first_documents, nullptr);
    add_list_outcome(list, summary);
    run.progress.show_stage(kWritingReport);
    static const CopyList kNoCopies;
    write_report(run, found.documents, first_documents, numbers_later, kNoCopies, nullptr, summary);
  }
  return RunOutcome::done_with(std::move(summary));
}

}  // namespace

RunOutcome run_stages(const RunSettings& settings, StageProgress& progress) {
  const RunContext run{settings, progress};
  // What earlier runs left in the results folder does not depend on the documents: it is read
  // while they are (on a re-run into a large folder, a part of the run as long as the reading).
  std::future<std::unique_ptr<Copying>> copying_later =
      start_or_run([&settings] { return std::make_unique<Copying>(settings); });
  // The list too, when one is given (the start was refused if it was missing).
  std::future<ReadList> list_read;
  if (names_something(settings.excel_file_path)) list_read = start_reading_list(settings);
  run.progress.show_stage(kSearching);
  run.progress.show_stage(kAnalysing);
  FoundDocuments found = walk(run);
  if (run.cancelled()) {
    for (Document& document : found.documents) document.reading.reset();  // listed, not read
    return finish(run, found, nullptr, nullptr, nullptr, {});
  }
  if (found.documents.empty()) {
    if (lies_in(folder_from_utf8(settings.xml_directory), settings.output_directory)) {
      return RunOutcome::warning_with(
          "Выбрана папка результатов Morwick (или папка внутри неё): её файлы — копии прошлых обработок, они не "
          "читаются. Выберите папку с исходными XML файлами");
    }
    return RunOutcome::warning_with(with_skipped_inputs("XML файлы не найдены в указанной директории", found.skipped));
  }

  run.progress.show_stage(list_read.valid() ? kExtractingBeforeList : kExtracting);
  read(run, found);
  // What the reading threads held for themselves is not needed by the stages after them.
  return_freed_memory();
  if (run.cancelled()) return finish(run, found, nullptr, nullptr, nullptr, {});
  if (std::all_of(found.documents.begin(), found.documents.end(),
                  [](const Document& document) { return document.numbers().empty(); })) {
    return RunOutcome::warning_with(with_skipped_inputs("Кадастровые номера не найдены в XML файлах", found.skipped));
  }
  // Each number's first document, found while the copies of all are planned.
  std::future<FirstDocuments> first_documents_later =
      start_or_run([&documents = found.documents] { return FirstDocuments(documents); });
  std::unique_ptr<Copying> copying_read = copying_later.get();
  Copying& copying = *copying_read;
  plan_copies_of_all_round(run, found.documents, copying);
  FirstDocuments first_documents = first_documents_later.get();
  // The report's list of the numbers, put in order while the copies are made.
  std::future<NumbersInOrder> numbers_later =
      start_or_run([&] { return numbers_in_order(found.documents, &first_documents); });

  ListOutcome list;  // after the copies: its workbook, written on a thread, reads them
  if (list_read.valid()) {
    list.file_map = start_or_run([&] { return first_documents.to_file_map(found.documents); });
    list_stages_guarded(run, found.documents, first_documents, list_read, list, copying);
  } else {
    run.progress.show_stage(kCopyingAll);
  }
  // Its stage was shown by the way taken above.
  copy_all(run, copying);
  RunOutcome outcome = finish(run, found, &first_documents, &numbers_later, &copying, list);
  if (settings.process_ends_after_run) {
    // Once no thread reads them (a list that gave no number leaves its file map unasked for,
    // a report not written its numbers), they are moved whole, so that what refers into them
    // stays valid, and nothing is freed.
    if (numbers_later.valid()) numbers_later.wait();
    if (list.file_map.valid()) list.file_map.wait();
    list.wait_for_workbook();
    leave_to_process_end(std::move(copying_read));
    leave_to_process_end(std::move(list));
    leave_to_process_end(std::move(first_documents));
    leave_to_process_end(std::move(found.documents));
  }
  return outcome;
}

}  // namespace morwick
