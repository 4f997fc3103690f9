/*
 * Runs whole processing runs over small folders on disk and checks what reaches the sink, the
 * results folders, the report and the diagnostics. Most tests go in two steps:
 * prepare_processing_run checks the texts and makes the folders, then run_processing_worker does
 * the work with the prepared settings on the test's own thread, so the recorded calls are complete
 * when it returns. Tests of refused starts, of the results folder's lock and of the worker thread
 * go through run_processing or start_processing_run instead. Obstacles such as a folder in a
 * file's place are set up before the run starts.
 */
#include "run/processing_run.hpp"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "list_workbook.hpp"
#include "platform/diagnostics.hpp"
#include "platform/failure_reason.hpp"
#include "platform/utf8_path.hpp"
#include "recording_sink.hpp"
#include "run/results_folder_lock.hpp"
#include "run/results_message.hpp"
#include "spreadsheet/reader_limits.hpp"
#include "spreadsheet/zip_package.hpp"
#include "support/case_name.hpp"
#include "support/file_checks.hpp"
#include "support/registry_documents.hpp"
#include "support/run_fixture.hpp"
#include "support/scratch_mount.hpp"
#include "support/windows_skip.hpp"

namespace fs = std::filesystem;

namespace morwick {
namespace {

using namespace std::chrono_literals;
using testing::kNumber37;
using testing::kNumber4;
using testing::kNumberShort;
using testing::names_in;
using testing::read_file;
using testing::RecordingSink;
using testing::SinkCall;
using testing::TempDir;
using Kind = SinkCall::Kind;
using Stages = std::vector<std::pair<std::string, int>>;

// The texts in the order they are shown, each with the bar's value at its first update. Without a
// list the bar goes from 50 straight to 75.
const Stages kStagesWithoutList = {{"Поиск XML файлов...", 10},
                                   {"Анализ найденных файлов...", 30},
                                   {"Извлечение кадастровых номеров...", 50},
                                   {"Организация всех найденных файлов...", 75},
                                   {"Подготовка результатов...", 85},
                                   {"Создание отчета...", 95}};
// A list was read but none of its numbers was found, or it gave none: 60 is shown for the reading,
// and the copying then goes on at 75 as it does without a list.
const Stages kStagesListPassedOver = {{"Поиск XML файлов...", 10},
                                      {"Анализ найденных файлов...", 30},
                                      {"Извлечение кадастровых номеров...", 50},
                                      {"Обработка Excel файла...", 60},
                                      {"Организация всех найденных файлов...", 75},
                                      {"Подготовка результатов...", 85},
                                      {"Создание отчета...", 95}};
// With a match the copying is split: 70 for the listed files and 80 for the rest. These two take
// the place of the single stage at 75.
const Stages kStagesWithMatches = {{"Поиск XML файлов...", 10},
                                   {"Анализ найденных файлов...", 30},
                                   {"Извлечение кадастровых номеров...", 50},
                                   {"Обработка Excel файла...", 60},
                                   {"Организация файлов из Excel списка...", 70},
                                   {"Копирование всех найденных файлов...", 80},
                                   {"Подготовка результатов...", 85},
                                   {"Создание отчета...", 95}};

// Every update after a stage's own keeps the stage's text and lies between its value and
// the next stage's (when the bar goes forward there).
void expect_updates_within_stages(const RecordingSink& sink) {
  // Walks the recorded updates beside the list of stages and moves to the next stage when the text
  // changes. Without a list, an update that says numbers are being extracted must have a value
  // from 50 to 75.
  const Stages stages = sink.stages();
  std::size_t stage = 0;
  bool first = true;
  for (const SinkCall& call : sink.calls()) {
    if (call.kind != Kind::update) continue;
    // The first update belongs to stage 0 whatever its text is; a wrong text is then caught by the
    // comparison below instead of moving the index on.
    if (!first && call.text != stages[stage].first) ++stage;
    first = false;
    // Has to come before stages[stage] is read. It returns from this helper only, so the calling
    // test goes on with its own checks.
    ASSERT_LT(stage, stages.size());
    EXPECT_EQ(call.text, stages[stage].first);
    EXPECT_GE(call.value, stages[stage].second) << call.text;
    // The last stage has no successor, so its updates may go up to 100.
    const int limit = stage + 1 < stages.size() ? stages[stage + 1].second : 100;
    if (limit >= stages[stage].second) {
      EXPECT_LE(call.value, limit) << call.text;
    }
  }
}

// Counts the stage's own first update too, so a result of 2 means that at least one more came
// while the work was under way.
std::size_t updates_of(const RecordingSink& sink, std::string_view text) {
  std::size_t count = 0;
  for (const SinkCall& call : sink.calls()) count += call.kind == Kind::update && call.text == text;
  return count;
}

// A document holding number, padded with a comment to about size bytes.
std::string xml_with_padding(const char* number, std::size_t size) {
  // The padding alone has the given size, so the document is a little larger than asked for. The
  // filler must not hold two hyphens in a row, which would end the comment early.
  return "<root><cad_number>" + std::string(number) + "</cad_number><!--" + std::string(size, 'x') + "--></root>\n";
}

// Searches from the end, so of several runs into one sink the latest one answers. The pointer
// leads into storage, which the caller must keep alive and unchanged: calls() hands out a copy,
// and a pointer into a local copy would dangle on return.
const SinkCall* last_call(const RecordingSink& sink, Kind kind, std::vector<SinkCall>& storage) {
  storage = sink.calls();
  for (auto it = storage.rbegin(); it != storage.rend(); ++it) {
    if (it->kind == kind) return &*it;
  }
  return nullptr;
}

// Gives each test its own folder with the standard input tree, a sink and a capture of the
// diagnostics. The results folder does not exist yet when a test begins, so a test can first put
// something in its place or into it.
class ProcessingRunTest : public ::testing::Test {
 protected:
  // Three of the tree's files hold numbers. b.xml has one, sub/a.xml and sub/deeper/a.xml two
  // each, which makes five copies of three different numbers; the number ending in :4 is in all
  // three files. The counts in the tests below come from this.
  void SetUp() override { testing::write_input_tree(dir); }

  fs::path results() const { return dir.path() / "results"; }
  // The name is Cyrillic on purpose of the checks that show it in reports, and goes through
  // path_from_utf8 because a plain narrow string would be read in the system's code page on
  // Windows.
  fs::path list_path() const { return dir.path() / path_from_utf8("список.xlsx"); }
  // Returned with the platform's line breaks still in it, so it is compared with texts that have
  // the same breaks. Tests that spell their breaks as \n use testing::written_report.
  std::string report() const { return read_file(results() / "processing_report.txt"); }

  void write_list(const std::vector<std::string>& numbers) const { testing::write_list_workbook(list_path(), numbers); }

  // Pars and the worker, on this thread.
  void run(const std::string& xml_text, const std::string& excel_text = "") {
    // A list path that names nothing is refused at this step, so tests that need such a path fill
    // in the settings by hand and do not come through here.
    const PreparedRun prepared = prepare_processing_run({xml_text, excel_text, results()});
    // A failure here leaves this helper but not the test, whose later checks then fail as well;
    // the error text tells the real cause.
    ASSERT_EQ(prepared.status, RunPreparation::ready) << prepared.error;
    run_processing_worker(prepared.settings, sink);
  }

  // The arguments of the results message; fails the test when there was none.
  SinkCall results_call() const {
    std::vector<SinkCall> storage;
    const SinkCall* call = last_call(sink, Kind::results, storage);
    // An ASSERT cannot be used in a function that returns a value. The failure is added by hand
    // instead, and an empty call is returned so that the caller has something to read.
    if (call == nullptr) {
      ADD_FAILURE() << "no results message";
      return {};
    }
    // Copied out before storage, which the pointer leads into, goes away.
    return *call;
  }

  TempDir dir;
  DiagnosticCapture diagnostics;
  RecordingSink sink;
};

TEST_F(ProcessingRunTest, WithoutListCopiesAllAndReports) {
  run(dir.text("in"));

  EXPECT_EQ(sink.stages(), kStagesWithoutList);
  // The window is closed before the results are shown, so the two are never up together.
  EXPECT_EQ(sink.window_calls(), (std::vector<Kind>{Kind::show_window, Kind::close, Kind::results}));
  expect_updates_within_stages(sink);
  const SinkCall results_message = results_call();
  // Four XML files found, three of them with numbers. One file holds none and adds no copy.
  EXPECT_EQ(results_message.summary.stats, (SeekerStatistics{4, 3, 5, 3}));
  EXPECT_EQ(results_message.summary.unique_count, 3u);
  EXPECT_EQ(results_message.summary.total_moved, 5u);  // every copy, three of them of one number
  EXPECT_FALSE(results_message.summary.excel_updated);
  EXPECT_EQ(results_message.summary.matching_files_count, 0u);
  EXPECT_EQ(results_message.summary.failed_files, 0u);

  // The whole report is compared with a stored one, so any change of its wording, order or spacing
  // shows here.
  EXPECT_EQ(report(), testing::expected_run_report("run_report_without_list.txt"));
  EXPECT_EQ(names_in(results() / "all_xml_files"), testing::all_copy_names());
  EXPECT_TRUE(names_in(results() / "matching_cadastral_files").empty());
  EXPECT_FALSE(fs::exists(results() / "updated_cadastral_list.xlsx"));
}

TEST_F(ProcessingRunTest, LongStagesAdvanceTheBarWithTheirOwnText) {
  // Enough files for the reading and the copying to report within their stages and not only at
  // their start. They all hold the same number, so their copies differ by the files' names.
  for (int i = 0; i < 40; ++i)
    dir.write("in/many/f" + std::to_string(i) + ".xml", testing::extract_holding({kNumber37}));
  run(dir.text("in"));
  EXPECT_EQ(sink.stages(), kStagesWithoutList);
  expect_updates_within_stages(sink);
  // The stage's own update is one of the two; the other has to come from work done within the
  // stage.
  EXPECT_GE(updates_of(sink, "Извлечение кадастровых номеров..."), 2u);
  EXPECT_GE(updates_of(sink, "Организация всех найденных файлов..."), 2u);
}

TEST_F(ProcessingRunTest, WithMatchingListCopiesFirstFilesAndUpdatesWorkbook) {
  // Two of the three numbers are in the input tree and the last is in no document, which is why
  // two matching copies are expected and not three.
  write_list({kNumber4, kNumberShort, "99:99:999999:99"});
  run(dir.text("in"), path_to_utf8(list_path()));

  EXPECT_EQ(sink.stages(), kStagesWithMatches);
  expect_updates_within_stages(sink);
  const SinkCall results_message = results_call();
  EXPECT_TRUE(results_message.summary.excel_updated);
  EXPECT_EQ(results_message.summary.matching_files_count, 2u);
  // The copies for the list are counted apart: the total stays at the five of all_xml_files and
  // does not become seven.
  EXPECT_EQ(results_message.summary.total_moved, 5u);
  EXPECT_EQ(results_message.summary.failed_files, 0u);

  EXPECT_EQ(report(), testing::expected_run_report("run_report_with_list.txt"));
  EXPECT_TRUE(fs::is_regular_file(results() / "updated_cadastral_list.xlsx"));
  // One copy per matching number, from the first file in record order only.
  const fs::path matching = results() / "matching_cadastral_files";
  EXPECT_EQ(names_in(matching), (std::vector<std::string>{"21_04_0501002_4_b.xml", "2_1_123456_1_a.xml"}));
  EXPECT_EQ(read_file(matching / "21_04_0501002_4_b.xml"), read_file(dir.path() / "in/b.xml"));
  EXPECT_EQ(read_file(matching / "2_1_123456_1_a.xml"), read_file(dir.path() / "in/sub/deeper/a.xml"));
  EXPECT_EQ(names_in(results() / "all_xml_files"), testing::all_copy_names());

  const auto lines = diagnostics.lines();
  // The line has to appear exactly like this: the source by its place below the input folder, the
  // copy by its full path.
  const std::string copied = "Файл скопирован в matching: b.xml -> " + path_to_utf8(matching / "21_04_0501002_4_b.xml");
  EXPECT_NE(std::find(lines.begin(), lines.end(), copied), lines.end());

  // Each found file's cell opens the number's copy beside the workbook.
  spreadsheet::ZipPackage workbook =
      spreadsheet::ZipPackage::open_file(results() / "updated_cadastral_list.xlsx", spreadsheet::ReaderLimits{});
  // In an .xlsx the targets of a sheet's links are not in the sheet itself but in this part beside
  // it.
  spreadsheet::PartStream part = workbook.open_part("xl/worksheets/_rels/sheet1.xml.rels");
  std::string links(64 * 1024, '\0');
  // Cut down to what was read, so that the zero bytes left in the buffer are not searched or
  // printed.
  links.resize(part.read(links.data(), links.size()));
  for (const char* copy : {"21_04_0501002_4_b.xml", "2_1_123456_1_a.xml"}) {
    // The target has a backslash on every system, since the expected text is fixed and not built
    // from a path. It is relative, so the link goes on working when the results folder is moved as
    // a whole.
    EXPECT_NE(links.find(std::string("Target=\"matching_cadastral_files\\") + copy + "\""), std::string::npos) << links;
  }
}

TEST_F(ProcessingRunTest, ListWithoutMatchesKeepsAnEarlierWorkbook) {
  write_list({"99:99:999999:99"});
  // Not a workbook at all, so any write to it, even of an empty workbook, would show in the
  // comparison below.
  dir.write("results/updated_cadastral_list.xlsx", "from an earlier run");
  run(dir.text("in"), path_to_utf8(list_path()));

  // 60 is shown because the list was read; there is no 70 because nothing on it matched.
  EXPECT_EQ(sink.stages(), kStagesListPassedOver);
  EXPECT_EQ(read_file(results() / "updated_cadastral_list.xlsx"), "from an earlier run");
  EXPECT_TRUE(names_in(results() / "matching_cadastral_files").empty());
  EXPECT_EQ(results_call().summary.matching_files_count, 0u);
  // The report is the one of a run without a list with a section added at its end, so a list
  // changes nothing further up unless it has matches.
  EXPECT_EQ(testing::written_report(results()),
            testing::read_file(fs::path(MORWICK_TESTS_DIR) / "run/data/run_report_without_list.txt") +
                "\nСписок номеров: список.xlsx\n"
                "- Колонка: Кадастровый номер\n"
                "- Номеров в списке: 1\n"
                "- Не найдено в XML файлах: 1\n"
                "\n"
                "Номера из списка, не найденные в XML файлах:\n"
                "- 99:99:999999:99\n");
}

TEST_F(ProcessingRunTest, ListPathNamingADirectoryIsReadAndPassedOver) {
  dir.make_dir("not-a-list");
  // Preparing accepts a folder as the list, because something does exist at that path. The reading
  // then fails, and the run goes on without numbers from it.
  run(dir.text("in"), dir.text("not-a-list"));
  EXPECT_EQ(sink.stages(), kStagesListPassedOver);
  EXPECT_FALSE(results_call().summary.excel_updated);
  // The reason is told in the report alone; the run itself ends with results as usual.
  EXPECT_EQ(testing::written_report(results()),
            testing::read_file(fs::path(MORWICK_TESTS_DIR) / "run/data/run_report_without_list.txt") +
                "\nСписок номеров: not-a-list\n"
                "- Номера не получены: файл не прочитан: по этому пути папка, а не книга\n");
}

TEST_F(ProcessingRunTest, ListGoneAfterTheStartIsPassedOverWithoutDiagnostic) {
  PreparedRun prepared = prepare_processing_run({dir.text("in"), "", results()});
  ASSERT_EQ(prepared.status, RunPreparation::ready);
  // Put in after the preparation, which would have refused a path that names nothing. This is how
  // a list looks to the worker when it was deleted in between.
  prepared.settings.excel_file_path = dir.text("missing.xlsx");
  run_processing_worker(prepared.settings, sink);
  // Even the stage at 60 is missing: the worker sees that the file is gone before it announces the
  // reading.
  EXPECT_EQ(sink.stages(), kStagesWithoutList);
  EXPECT_EQ(results_call().summary.failed_files, 0u);
  for (const std::string& line : diagnostics.lines()) EXPECT_EQ(line.find("Excel"), std::string::npos) << line;
}

TEST_F(ProcessingRunTest, WorkbookThatCannotBeWrittenStillGetsTheCopies) {
  write_list({kNumber4, kNumberShort});
  // A folder under the workbook's name, so the workbook cannot be put there while everything else
  // can be written.
  dir.make_dir("results/updated_cadastral_list.xlsx");
  run(dir.text("in"), path_to_utf8(list_path()));

  EXPECT_EQ(sink.stages(), kStagesWithMatches);
  const SinkCall results_message = results_call();
  EXPECT_FALSE(results_message.summary.excel_updated);
  // The copies for the list do not depend on the workbook, so both are made and counted although
  // it failed.
  EXPECT_EQ(results_message.summary.matching_files_count, 2u);
  EXPECT_EQ(results_message.summary.failed_files, 1u);  // the workbook
  EXPECT_EQ(names_in(results() / "matching_cadastral_files").size(), 2u);
  EXPECT_EQ(names_in(results() / "all_xml_files"), testing::all_copy_names());
  const std::string text = testing::written_report(results());
  // The section about the workbook is left out as a whole, and the counts say instead that one
  // file was not written.
  EXPECT_EQ(text.find("Excel обработка:"), std::string::npos);
  EXPECT_NE(text.find("- Файлов из Excel списка скопировано в 'matching_cadastral_files': 2\n"
                      "- Файлов не удалось записать: 1\n"),
            std::string::npos)
      << text;
}

// Copies that fail, in either folder: the run ends with its results, which count them.
struct FailedCopyCase {
  const char* name;
  // The listed numbers, which also decide whether the run gets a list at all.
  std::vector<std::string> list;  // empty: no list
  const char* blocked;            // a folder where a copy should go, under "results"
  // The copies expected in all_xml_files when the blocked one is taken off, if it belongs there.
  std::size_t total_moved;
  std::size_t matching_files_count;

  friend void PrintTo(const FailedCopyCase& c, std::ostream* os) { *os << c.name; }
};

class FailedCopyTest : public ::testing::TestWithParam<FailedCopyCase> {};

TEST_P(FailedCopyTest, CountsTheFilesNotWritten) {
  const FailedCopyCase& c = GetParam();
  TempDir dir;
  testing::write_input_tree(dir);
  std::string list_text;
  if (!c.list.empty()) {
    testing::write_list_workbook(dir.path() / "list.xlsx", c.list);
    list_text = dir.text("list.xlsx");
  }
  // Makes the copy's own name a folder with something in it, which a file cannot be put over. The
  // other names in that results folder stay free.
  dir.make_dir(std::string("results/") + c.blocked + "/taken");
  DiagnosticCapture diagnostics;
  RecordingSink sink;

  ASSERT_TRUE(run_processing({dir.text("in"), list_text, dir.path() / "results"}, sink));

  // One copy that fails must not turn the run into an error: it still ends with its results.
  ASSERT_EQ(sink.calls().back().kind, Kind::results);
  const RunSummary summary = sink.calls().back().summary;  // calls() returns a copy
  EXPECT_EQ(summary.total_moved, c.total_moved);
  EXPECT_EQ(summary.matching_files_count, c.matching_files_count);
  EXPECT_EQ(summary.failed_files, 1u);
  // Named at the end of the report, with the system's reason.
  const std::string blocked = path_to_utf8((dir.path() / "results" / path_from_utf8(c.blocked)).make_preferred());
  // Checked before the first entry is read. The copies after the failed one have to go on without
  // adding entries of their own.
  ASSERT_EQ(summary.findings.failed_writes.size(), 1u);
  EXPECT_EQ(summary.findings.failed_writes[0].path, blocked);
  const std::string report = testing::written_report(dir.path() / "results");
  EXPECT_NE(report.find("- Файлов не удалось записать: 1\n"), std::string::npos);
  EXPECT_NE(report.find("\nФайлы, которые не удалось записать:\n- " + blocked + ": "), std::string::npos) << report;
}

// The tree gives five copies. With one of them blocked four are left, and without a list none is
// listed. In the second case all five are made, and the only listed copy is the one that fails, so
// the listed count is 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailedCopyTest,
    ::testing::Values(FailedCopyCase{"CopyOfAll", {}, "all_xml_files/21_04_0501002_4_b.xml", 4, 0},
                      FailedCopyCase{
                          "MatchingCopy", {kNumber4}, "matching_cadastral_files/21_04_0501002_4_b.xml", 5, 0}),
    testing::name_of_case<FailedCopyCase>);

// The copies and the workbook are written by then: a report that cannot be replaced is one
// more file not written, named in the results message.
TEST_F(ProcessingRunTest, ReportThatCannotBeWrittenIsAFileNotWritten) {
  dir.make_dir("results/processing_report.txt");
  run(dir.text("in"));

  EXPECT_EQ(sink.stages(), kStagesWithoutList);
  // The window's calls are those of a run that went well; only what the results say differs.
  EXPECT_EQ(sink.window_calls(), (std::vector<Kind>{Kind::show_window, Kind::close, Kind::results}));
  const RunSummary summary = results_call().summary;
  EXPECT_EQ(summary.failed_files, 1u);
  // The failure is kept in two places: on its own, for the message's line about the report, and
  // among the failed writes, which make up the count.
  ASSERT_TRUE(summary.findings.report_failure.has_value());
  ASSERT_EQ(summary.findings.failed_writes.size(), 1u);
  EXPECT_EQ(summary.findings.failed_writes[0].path, path_to_utf8(results() / "processing_report.txt"));
  const std::string message = compose_results_text(summary);
  EXPECT_TRUE(message.starts_with("⚠️ Обработка завершена с ошибками\n")) << message;
  EXPECT_NE(message.find("⚠️ Отчет processing_report.txt не записан: "), std::string::npos)
      << message;
  // The line that announces the report must be gone too, or the message would contradict itself.
  EXPECT_EQ(message.find("Создан подробный отчет"), std::string::npos) << message;
  EXPECT_EQ(names_in(results() / "all_xml_files"), testing::all_copy_names());
  // What stood in the report's place is left alone, not removed to make room.
  EXPECT_TRUE(fs::is_directory(results() / "processing_report.txt"));
}

// What the list gave is told: its column, its count, and each listed number that no
// document holds, in the message and at the end of the report.
TEST_F(ProcessingRunTest, ListedNumbersFoundNowhereAreCountedAndNamed) {
  // One number that the tree holds and two that it does not: three listed, two missing.
  write_list({kNumber4, "1:1:111111:1", "1:1:111111:2"});
  run(dir.text("in"), path_to_utf8(list_path()));

  const RunSummary summary = results_call().summary;
  ASSERT_TRUE(summary.findings.list.has_value());
  // Name, column, count, the missing numbers in the list's order, and no reason for a failed
  // reading.
  EXPECT_EQ(*summary.findings.list,
            (ListFindings{"список.xlsx", "Кадастровый номер", 3, {"1:1:111111:1", "1:1:111111:2"}, std::nullopt}));
  const std::string message = compose_results_text(summary);
  // Missing numbers alone do not lower the verdict: the message still opens as a success and tells
  // them in a line of its own.
  EXPECT_TRUE(message.starts_with("✅ Обработка завершена успешно!\n")) << message;
  EXPECT_NE(message.find("\n📋 Из списка (колонка «Кадастровый номер»): 3 номера\n"
                         "🔍 Не найдено в XML файлах: 2 номера из списка (подробно в отчете)"),
            std::string::npos)
      << message;
  EXPECT_TRUE(
      testing::written_report(results()).ends_with("\nСписок номеров: список.xlsx\n"
                                                   "- Колонка: Кадастровый номер\n"
                                                   "- Номеров в списке: 3\n"
                                                   "- Не найдено в XML файлах: 2\n"
                                                   "\n"
                                                   "Номера из списка, не найденные в XML файлах:\n"
                                                   "- 1:1:111111:1\n"
                                                   "- 1:1:111111:2\n"))
      << testing::written_report(results());
}

// A list that gives no number is not a success: the heading and a line say so.
TEST_F(ProcessingRunTest, ListThatGivesNoNumberIsAWarningThatSaysWhy) {
  // The text holds a number that the documents do have. It is the file's format that makes the
  // list give nothing, not its contents.
  dir.write("список.csv", "Кадастровый номер\n21:04:0501002:4\n");
  run(dir.text("in"), dir.text("список.csv"));

  const RunSummary summary = results_call().summary;
  // Unlike listed numbers that were not found, a list that gives nothing at all makes the verdict
  // one of warnings.
  EXPECT_EQ(results_verdict(summary), ResultsVerdict::warnings);
  const std::string message = compose_results_text(summary);
  EXPECT_TRUE(message.starts_with("⚠️ Обработка завершена с предупреждениями\n"))
      << message;
  EXPECT_NE(
      message.find("⚠️ Список «список.csv» не дал ни одного номера: файл не "
                   "прочитан: "
                   "это "
                   "текстовый "
                   "файл "
                   "(.csv)"),
      std::string::npos)
      << message;
  EXPECT_NE(testing::written_report(results()).find("\nСписок номеров: список.csv\n- Номера не получены: "),
            std::string::npos);
}

// A document named as long as a name may be, with its signature: the document's copy is
// shortened so that its signature's copy, which follows its name, fits too.
TEST_F(ProcessingRunTest, LongNamedDocumentKeepsItsSignature) {
  std::string stem;
  for (int i = 0; i < 120; ++i) stem += "ж";  // 240 bytes
  // The source's name fits into 255 bytes, but its copy's would not: the 17 bytes of
  // "21_04_0501002_37_" with 240 and ".xml" make 261, and ".sig" adds four more.
  dir.write("long/" + stem + ".xml", testing::extract_holding({kNumber37}));
  dir.write("long/" + stem + ".xml.sig", "signature");
  run(dir.text("long"));

  const RunSummary summary = results_call().summary;
  EXPECT_EQ(summary.failed_files, 0u);
  const std::vector<std::string> copies = names_in(results() / "all_xml_files");
  // Two names are needed before they are compared: the document's copy and its signature's.
  ASSERT_EQ(copies.size(), 2u);
  // The names are sorted, so the signature comes right after the document it belongs to.
  // Shortening the two apart could give names that no longer go together.
  EXPECT_EQ(copies[1], copies[0] + ".sig");
  EXPECT_LE(copies[1].size(), 255u);
  EXPECT_EQ(read_file(results() / "all_xml_files" / path_from_utf8(copies[1])), "signature");
}

// Signatures beside a document are found in any letter case of their suffix and keep it.
TEST_F(ProcessingRunTest, SignatureSuffixInCapitalsIsASignature) {
  dir.write("caps/REPORT.XML", testing::extract_holding({kNumber37}));
  // The document's suffix is in capitals as well, so both the search for documents and the search
  // for their signatures have to pass over letter case.
  dir.write("caps/REPORT.XML.SIG", "signature");
  run(dir.text("caps"));

  EXPECT_EQ(names_in(results() / "all_xml_files"),
            (std::vector<std::string>{"21_04_0501002_37_REPORT.XML", "21_04_0501002_37_REPORT.XML.SIG"}));
}

// A name that Windows cannot hold is copied under a safe name on every system, and the
// report keeps the source's own name beside it.
TEST_F(ProcessingRunTest, NameWindowsCannotHoldIsCopiedUnderASafeName) {
  MORWICK_SKIP_ON_WINDOWS(testing::kNoSpecialCharacters);
  // The question mark becomes an underscore in the copy's name. The number's own colons are turned
  // into underscores in the same name.
  dir.write("odd/q?.xml", testing::extract_holding({kNumber37}));
  run(dir.text("odd"));

  EXPECT_EQ(names_in(results() / "all_xml_files"), std::vector<std::string>{"21_04_0501002_37_q_.xml"});
  const std::string report = testing::written_report(results());
  EXPECT_NE(report.find("- 21_04_0501002_37_q_.xml ← q?.xml\n"), std::string::npos) << report;
}

// The results folder given as the input holds only copies of earlier runs, which are never
// read: the warning says so instead of "no XML files".
TEST_F(ProcessingRunTest, ResultsFolderAsInputIsNamedAsSuch) {
  run(dir.text("in"));
  // Both the results folder and the copies' folder within it, since either can be chosen by
  // mistake. The run before has filled them, so there are XML files to be found in them.
  for (const fs::path& input : {results(), results() / "all_xml_files"}) {
    // A new sink for each round, so that back() is a call of this round and not one left from an
    // earlier run.
    RecordingSink second;
    const PreparedRun prepared = prepare_processing_run({path_to_utf8(input), "", results()});
    ASSERT_EQ(prepared.status, RunPreparation::ready);
    run_processing_worker(prepared.settings, second);
    ASSERT_EQ(second.calls().back().kind, Kind::warning);
    EXPECT_TRUE(second.calls().back().text.starts_with("Выбрана папка результатов Morwick"))
        << second.calls().back().text;
  }
}

// A run that ends early because there is nothing to copy, with the stages it still shows before
// that.
struct WarningCase {
  const char* name;
  const char* xml_file;  // written under "in", empty for none
  const char* content;
  // The stages up to the point where the run finds that it has nothing to do, and none after it.
  Stages stages;
  const char* warning;

  friend void PrintTo(const WarningCase& c, std::ostream* os) { *os << c.name; }
};

class ProcessingRunWarningTest : public ::testing::TestWithParam<WarningCase> {};

TEST_P(ProcessingRunWarningTest, ClosesTheWindowWarnsAndWritesNoReport) {
  const WarningCase& c = GetParam();
  TempDir dir;
  dir.make_dir("in/sub");
  // Holds a well-formed number but is no XML file. If it were read, both cases would end with
  // results instead of a warning.
  dir.write("in/notes.txt", "21:04:0501002:37");
  if (*c.xml_file != '\0') dir.write(std::string("in/") + c.xml_file, c.content);
  DiagnosticCapture diagnostics;
  RecordingSink sink;
  const PreparedRun prepared = prepare_processing_run({dir.text("in"), "", dir.path() / "results"});
  ASSERT_EQ(prepared.status, RunPreparation::ready);
  run_processing_worker(prepared.settings, sink);

  EXPECT_EQ(sink.stages(), c.stages);
  // The warning takes the place of the results, and like them it comes after the window is closed.
  EXPECT_EQ(sink.window_calls(), (std::vector<Kind>{Kind::show_window, Kind::close, Kind::warning}));
  const SinkCall warning = sink.calls().back();
  EXPECT_EQ(warning.title, "Предупреждение");
  EXPECT_EQ(warning.text, c.warning);
  // The folders are made while preparing and stay, but no report is written into them.
  EXPECT_FALSE(fs::exists(dir.path() / "results" / "processing_report.txt"));
  EXPECT_TRUE(names_in(dir.path() / "results" / "all_xml_files").empty());
}

// Without an XML file the run ends at 30, before anything is read. In the second case a.XML is
// found and read, so 50 is shown as well, but the third part of its number has only two digits and
// it does not count as a number.
INSTANTIATE_TEST_SUITE_P(Cases, ProcessingRunWarningTest,
                         ::testing::Values(WarningCase{"NoXmlFile",
                                                       "",
                                                       "",
                                                       {{"Поиск XML файлов...", 10},
                                                        {"Анализ найденных файлов...", 30}},
                                                       "XML файлы не найдены в указанной директории"},
                                           WarningCase{"NoNumber",
                                                       "sub/a.XML",
                                                       "<root><cad_number>21:04:05:37</cad_number></root>",
                                                       {{"Поиск XML файлов...", 10},
                                                        {"Анализ найденных файлов...", 30},
                                                        {"Извлечение кадастровых номеров...", 50}},
                                                       "Кадастровые номера не найдены в XML файлах"}),
                         testing::name_of_case<WarningCase>);

TEST_F(ProcessingRunTest, XmlTextNamingAFileStartsARunThatFindsNoXmlFiles) {
  // b.xml is an XML file with a number in it, yet only a folder is searched. The path passes the
  // preparation because it exists, and the run then finds nothing.
  run(dir.text("in/b.xml"));
  EXPECT_EQ(sink.window_calls(), (std::vector<Kind>{Kind::show_window, Kind::close, Kind::warning}));
  EXPECT_EQ(sink.calls().back().text, "XML файлы не найдены в указанной директории");
}

// A failure inside the spreadsheet branch: the branch's guard writes it, shows the 75 stage
// (the bar may step back) and makes the copy of all; the run then ends normally.
class FailingSink : public RecordingSink {
 public:
  // Throws once from within the sink, at the first update with the given text.
  explicit FailingSink(std::string failing_text) : failing_text_(std::move(failing_text)) {}
  void update_progress(ProgressWindowId window, std::string_view text, int value) override {
    // Recorded before the throw, so the stage that fails is still among the recorded stages.
    RecordingSink::update_progress(window, text, value);
    // One failure only: a later update with the same text goes through, so the run can reach its
    // end.
    if (text == failing_text_ && !failed_) {
      failed_ = true;
      throw std::runtime_error("окно недоступно");
    }
  }

 private:
  std::string failing_text_;
  bool failed_ = false;
};

struct BranchFailureCase {
  const char* name;
  const char* failing_stage;
  // The bar's value at each stage in the order shown, with the step back where there is one.
  std::vector<int> values;
  std::size_t matching_files_count;

  friend void PrintTo(const BranchFailureCase& c, std::ostream* os) { *os << c.name; }
};

class SpreadsheetBranchFailureTest : public ::testing::TestWithParam<BranchFailureCase> {};

TEST_P(SpreadsheetBranchFailureTest, GoesOnWithTheCopyOfAll) {
  const BranchFailureCase& c = GetParam();
  TempDir dir;
  testing::write_input_tree(dir);
  // A single listed number that the tree holds, so the listed copies are either 0 or 1 and tell
  // whether the failure came before or after them.
  testing::write_list_workbook(dir.path() / "list.xlsx", {kNumber4});
  DiagnosticCapture diagnostics;
  FailingSink sink(c.failing_stage);
  const PreparedRun prepared = prepare_processing_run({dir.text("in"), dir.text("list.xlsx"), dir.path() / "results"});
  ASSERT_EQ(prepared.status, RunPreparation::ready);
  run_processing_worker(prepared.settings, sink);

  std::vector<int> values;
  for (const auto& stage : sink.stages()) values.push_back(stage.second);
  EXPECT_EQ(values, c.values);
  const auto lines = diagnostics.lines();
  // The failure's own text has to be in the diagnostics, since the results do not tell that part
  // of the work broke off.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Ошибка при обработке Excel: окно недоступно"), lines.end());
  const SinkCall results_message = sink.calls().back();
  ASSERT_EQ(results_message.kind, Kind::results);
  EXPECT_TRUE(results_message.summary.excel_updated);  // written even so, with what matched
  EXPECT_EQ(results_message.summary.matching_files_count, c.matching_files_count);
  // The copies of all must be complete even where the failure came at the very stage that was to
  // make them.
  EXPECT_EQ(names_in(dir.path() / "results" / "all_xml_files"), testing::all_copy_names());
}

// A failure at 70 comes before the listed copy, so none is counted and 75 follows. A failure at 80
// comes after it: one is counted, and the bar goes back from 80 to 75 as the copy of all is
// started again.
INSTANTIATE_TEST_SUITE_P(Cases, SpreadsheetBranchFailureTest,
                         ::testing::Values(BranchFailureCase{"BeforeTheListCopies",
                                                             "Организация файлов из Excel списка...",
                                                             {10, 30, 50, 60, 70, 75, 85, 95},
                                                             0},
                                           BranchFailureCase{"AfterTheListCopies",
                                                             "Копирование всех найденных файлов...",
                                                             {10, 30, 50, 60, 70, 80, 75, 85, 95},
                                                             1}),
                         testing::name_of_case<BranchFailureCase>);

TEST_F(ProcessingRunTest, FailureToOpenTheProgressWindowShowsOnlyTheError) {
  class NoWindowSink : public RecordingSink {
   public:
    // Throws before a window exists, so there is no id that later calls could use.
    ProgressWindowId show_progress_window() override { throw std::runtime_error("нет окна"); }
  } no_window;
  const PreparedRun prepared = prepare_processing_run({dir.text("in"), "", results()});
  run_processing_worker(prepared.settings, no_window);
  // No close is sent either: a window that never opened must not be closed.
  EXPECT_EQ(no_window.window_calls(), (std::vector<Kind>{Kind::error}));
  EXPECT_EQ(no_window.calls().back().text, "Произошла ошибка при обработке: нет окна");
}

TEST_F(ProcessingRunTest, SecondRunReplacesTheReportAndDeletesNothing) {
  write_list({kNumber4, kNumberShort, "99:99:999999:99"});
  // A file that no run made. It has to outlast both runs and must not be named in the report among
  // the leftovers.
  dir.write("results/notes of the user.txt", "keep me");
  run(dir.text("in"), path_to_utf8(list_path()));
  ASSERT_EQ(report(), testing::expected_run_report("run_report_with_list.txt"));
  const auto all_before = names_in(results() / "all_xml_files");
  const auto matching_before = names_in(results() / "matching_cadastral_files");

  RecordingSink second;
  // Without a list this time, so nothing this run does touches the matching copies or the workbook
  // of the first.
  const PreparedRun prepared = prepare_processing_run({dir.text("in"), "", results()});
  run_processing_worker(prepared.settings, second);

  EXPECT_EQ(second.window_calls().back(), Kind::results);
  // The first run's matching copies are not this run's: the report names them at its end.
  const auto in = [](const char* folder, const char* name) {
    return path_to_utf8(path_from_utf8(folder) / path_from_utf8(name));
  };
  const std::string br(kPlatformLineBreak);
  // The usual report, then the leftovers, each with the document it was copied from. b.xml lay at
  // the top of the input folder; the other is named by its place below it.
  EXPECT_EQ(report(), testing::expected_run_report("run_report_without_list.txt") + br +
                          "Файлы, оставшиеся от прежних обработок (не удалены):" + br + "- " +
                          in("matching_cadastral_files", "21_04_0501002_4_b.xml") + ": копия документа b.xml" + br +
                          "- " + in("matching_cadastral_files", "2_1_123456_1_a.xml") + ": копия документа " +
                          path_to_utf8(path_from_utf8("sub") / path_from_utf8("deeper") / path_from_utf8("a.xml")) +
                          br);
  // The same names as before: the second run replaces its copies and does not put "(2)" copies
  // beside them.
  EXPECT_EQ(names_in(results() / "all_xml_files"), all_before);
  EXPECT_EQ(names_in(results() / "matching_cadastral_files"), matching_before);
  EXPECT_TRUE(fs::exists(results() / "updated_cadastral_list.xlsx"));
  EXPECT_EQ(read_file(results() / "notes of the user.txt"), "keep me");
}

TEST_F(ProcessingRunTest, LeavesTheSourceFilesAndTheListUntouched) {
  write_list({kNumber4, kNumberShort});
  // Set well back, so that a write during the run gives a time that is clearly different even
  // where times are stored coarsely.
  const fs::file_time_type old_time = fs::file_time_type::clock::now() - 100h;
  std::map<fs::path, std::pair<std::string, fs::file_time_type>> before;
  // The results folder does not exist yet, so this walk meets the sources and the list and nothing
  // that the run is allowed to change.
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    if (!entry.is_regular_file()) continue;
    fs::last_write_time(entry.path(), old_time);
    // The time as stored: some systems keep whole seconds only.
    before[entry.path()] = {read_file(entry.path()), fs::last_write_time(entry.path())};
  }
  run(dir.text("in"), path_to_utf8(list_path()));
  ASSERT_EQ(sink.window_calls().back(), Kind::results);

  // Contents and time are both compared: a file written again with the same bytes would pass the
  // first check and fail the second.
  for (const auto& [path, state] : before) {
    EXPECT_EQ(read_file(path), state.first) << path;
    EXPECT_EQ(fs::last_write_time(path), state.second) << path;
  }
}

// Pars: the texts are trimmed, the three folders made before the XML directory is checked.
struct PrepareCase {
  const char* name;
  std::string xml_text;  // "{dir}" stands for the test's folder
  std::string excel_text;
  RunPreparation status;
  // The path expected in the settings. It is filled in after a refusal too, so a caller can show
  // what was understood.
  std::string xml_directory;
  std::string excel_file_path;
  // False takes the texts exactly as given, which a folder whose name really ends in a blank
  // needs.
  bool trim_texts = true;

  friend void PrintTo(const PrepareCase& c, std::ostream* os) { *os << c.name; }
};

class PrepareRunTest : public ::testing::TestWithParam<PrepareCase> {};

std::string with_dir(std::string text, const TempDir& dir) {
  // Only the first place is replaced, so a text may name the folder once. The 5 is the length of
  // "{dir}".
  const std::size_t at = text.find("{dir}");
  if (at != std::string::npos) text.replace(at, 5, dir.text());
  return text;
}

// The inputs are checked first: a mistyped folder leaves no empty results folders behind.
TEST_P(PrepareRunTest, ChecksTheInputsThenMakesTheFolders) {
  const PrepareCase& c = GetParam();
  // Windows drops blanks at the end of a name, so "in " would find the folder "in" there and the
  // refusal expected here would not come.
  if (!c.trim_texts) MORWICK_SKIP_ON_WINDOWS(testing::kNoTrailingBlanks);
  TempDir dir;
  dir.write("in/b.xml", "<root/>");
  // Empty and so no workbook, yet it is accepted: the preparation looks only at whether the list
  // exists, and reading it is left to the worker.
  dir.write("список.xlsx", "");
  const fs::path results = dir.path() / "results";
  DiagnosticCapture diagnostics;

  const PreparedRun prepared =
      prepare_processing_run({with_dir(c.xml_text, dir), with_dir(c.excel_text, dir), results, c.trim_texts});

  EXPECT_EQ(prepared.status, c.status);
  const bool ready = c.status == RunPreparation::ready;
  // A refused input leaves no line at all, which also shows that the making of folders was not
  // begun.
  EXPECT_EQ(diagnostics.lines(),
            ready ? std::vector<std::string>{"Создаем директорию результатов: " + path_to_utf8(results)}
                  : std::vector<std::string>{});
  EXPECT_EQ(fs::is_directory(results / "all_xml_files"), ready);
  EXPECT_EQ(fs::is_directory(results / "matching_cadastral_files"), ready);
  // Checked besides the two inner folders, because an empty results folder would be left behind
  // just the same.
  EXPECT_EQ(fs::exists(results), ready);
  // The trimmed texts come back in the settings whatever the status is. The three folders' paths
  // below are filled in on a refusal as well.
  EXPECT_EQ(prepared.settings.xml_directory, with_dir(c.xml_directory, dir));
  EXPECT_EQ(prepared.settings.excel_file_path, with_dir(c.excel_file_path, dir));
  EXPECT_EQ(prepared.settings.output_directory, results);
  EXPECT_EQ(prepared.settings.all_files_dir, results / "all_xml_files");
  EXPECT_EQ(prepared.settings.matching_files_dir, results / "matching_cadastral_files");
}

// Blanks include the no-break and the ideographic space, not only those of ASCII. A folder as the
// list and a file as the input are both accepted here because they exist; what is wrong with them
// comes out later, in the run.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrepareRunTest,
    ::testing::Values(
        PrepareCase{"Empty", "", "", RunPreparation::invalid_xml_directory, "", ""},
        PrepareCase{"BlanksOnly", " \t\u00A0\u3000 ", "", RunPreparation::invalid_xml_directory, "", ""},
        PrepareCase{"Missing", "{dir}/missing", "", RunPreparation::invalid_xml_directory, "{dir}/missing", ""},
        PrepareCase{"BlanksAroundExistingDirectory", "  {dir}/in\n", " \t{dir}/список.xlsx  ", RunPreparation::ready,
                    "{dir}/in", "{dir}/список.xlsx"},
        PrepareCase{"ListNamingNothing", "{dir}/in", "{dir}/спсок.xlsx", RunPreparation::missing_list, "{dir}/in",
                    "{dir}/спсок.xlsx"},
        PrepareCase{"ListNamingADirectory", "{dir}/in", "{dir}/in", RunPreparation::ready, "{dir}/in", "{dir}/in"},
        PrepareCase{"ExactTextsKeepTheirBlanks", "{dir}/in ", "", RunPreparation::invalid_xml_directory, "{dir}/in ",
                    "", false},
        PrepareCase{"ExactListTextKeepsItsBlanks", "{dir}/in", "{dir}/список.xlsx ", RunPreparation::missing_list,
                    "{dir}/in", "{dir}/список.xlsx ", false},
        PrepareCase{"ExistingFile", "{dir}/in/b.xml", "", RunPreparation::ready, "{dir}/in/b.xml", ""}),
    testing::name_of_case<PrepareCase>);

TEST(PrepareRun, KeepsTheFoldersAndFilesOfEarlierRuns) {
  TempDir dir;
  dir.make_dir("in");
  // The results folder and one of its inner folders are there already. That must count as success
  // and not as folders that could not be made.
  dir.write("results/all_xml_files/old.xml", "old");
  DiagnosticCapture quiet;
  EXPECT_EQ(prepare_processing_run({dir.text("in"), "", dir.path() / "results"}).status, RunPreparation::ready);
  EXPECT_EQ(read_file(dir.path() / "results/all_xml_files/old.xml"), "old");
}

struct FolderFailureCase {
  const char* name;
  // Its parents are made along with it, so a path with a slash also creates the results folder
  // around it.
  const char* blocking_file;  // a file where a folder should be
  const char* results;
  // Filled only where a folder that would be made later can show that the work stopped.
  std::vector<const char*> absent;  // folders that must not have been made

  friend void PrintTo(const FolderFailureCase& c, std::ostream* os) { *os << c.name; }
};

class PrepareFolderFailureTest : public ::testing::TestWithParam<FolderFailureCase> {};

TEST_P(PrepareFolderFailureTest, StopsAtTheFolderThatCannotBeMade) {
  const FolderFailureCase& c = GetParam();
  TempDir dir;
  dir.make_dir("in");
  if (*c.blocking_file != '\0') dir.write(c.blocking_file, "a file");
  DiagnosticCapture quiet;
  const PreparedRun prepared = prepare_processing_run({dir.text("in"), "", dir.path() / c.results});
  EXPECT_EQ(prepared.status, RunPreparation::folders_failed);
  EXPECT_FALSE(prepared.error.empty());
  // all_xml_files is tried before matching_cadastral_files, so when the first fails the second
  // must not be there.
  for (const char* absent : c.absent) EXPECT_FALSE(fs::exists(dir.path() / absent)) << absent;
  if (*c.blocking_file != '\0') {
    // What stands in the way is left as it was, not replaced by a folder.
    EXPECT_EQ(read_file(dir.path() / c.blocking_file), "a file");
  }
}

// A file as the parent, as the results folder itself and as one of its inner folders: the failure
// then comes at a different step in each case.
INSTANTIATE_TEST_SUITE_P(Cases, PrepareFolderFailureTest,
                         ::testing::Values(FolderFailureCase{"ParentIsAFile", "a-file", "a-file/results", {}},
                                           FolderFailureCase{"FileNamedResults", "results", "results", {}},
                                           FolderFailureCase{"FileNamedAllXmlFiles",
                                                             "results/all_xml_files",
                                                             "results",
                                                             {"results/matching_cadastral_files"}}),
                         testing::name_of_case<FolderFailureCase>);

TEST(PrepareProcessingRun, MakesTheParentsAResultsFolderLacks) {
  TempDir dir;
  dir.make_dir("in");
  DiagnosticCapture quiet;
  // Neither x1 nor x2 exists, so three levels have to be made before the inner folders can be.
  const fs::path results = dir.path() / "x1" / "x2" / "Результаты";
  EXPECT_EQ(prepare_processing_run({dir.text("in"), "", results}).status, RunPreparation::ready);
  EXPECT_TRUE(fs::is_directory(results / "all_xml_files"));
  EXPECT_TRUE(fs::is_directory(results / "matching_cadastral_files"));
}

TEST(PrepareProcessingRun, AFolderThatCannotBeMadeIsToldInTheUsersWords) {
  TempDir dir;
  dir.make_dir("in");
  dir.write("a-file", "");
  DiagnosticCapture quiet;
  const PreparedRun prepared = prepare_processing_run({dir.text("in"), "", dir.path() / "a-file" / "results"});
  EXPECT_EQ(prepared.status, RunPreparation::folders_failed);
  // The system's code differs: Windows says the path is not found.
  const std::error_code expected =
#ifdef _WIN32
      std::error_code(3, std::system_category());  // ERROR_PATH_NOT_FOUND
#else
      // On POSIX systems a path that leads through a file fails with ENOTDIR, whether or not its
      // last part exists.
      std::make_error_code(std::errc::not_a_directory);
#endif
  // The text names the results folder that was asked for, not the file above it that is in the
  // way, and then gives the system's reason.
  EXPECT_EQ(prepared.error, dir.text("a-file/results") + ": " + system_reason(expected));
}

TEST_F(ProcessingRunTest, StartRunsTheWorkerOnItsOwnThread) {
  // Shared with the worker, which goes on after start_processing_run has returned and still needs
  // the sink then.
  auto shared_sink = std::make_shared<RecordingSink>();
  // Carries the id of the thread that calls the finish function, which is the worker's, over to
  // this thread, and makes this thread wait for it.
  std::promise<std::thread::id> finished;
  const bool started = start_processing_run({dir.text("in"), "", results()}, shared_sink,
                                            [&] { finished.set_value(std::this_thread::get_id()); });
  ASSERT_TRUE(started);
  std::future<std::thread::id> worker = finished.get_future();
  // A limit on the wait, so that a worker that never finishes fails the test and does not hang it.
  ASSERT_EQ(worker.wait_for(60s), std::future_status::ready);
  EXPECT_NE(worker.get(), std::this_thread::get_id());
  EXPECT_EQ(shared_sink->window_calls(), (std::vector<Kind>{Kind::show_window, Kind::close, Kind::results}));
  // The worker let go of the results folder before it said it had finished.
  EXPECT_TRUE(ResultsFolderLock::try_acquire(results()).has_value());
}

TEST_F(ProcessingRunTest, StartRefusesWhileAnotherRunHoldsTheResultsFolder) {
  // The lock is taken on a folder that exists, so it has to be made before another run can hold
  // it.
  fs::create_directory(results());
  // Held to the end of the test. It is taken by this very process, so the lock has to keep out a
  // second run of the same program and not only one of another.
  const auto other_run = ResultsFolderLock::try_acquire(results());
  ASSERT_TRUE(other_run.has_value());
  auto shared_sink = std::make_shared<RecordingSink>();
  bool finished = false;

  const bool started = start_processing_run({dir.text("in"), "", results()}, shared_sink, [&] { finished = true; });

  EXPECT_FALSE(started);
  // Only the refusal, on this thread: no progress window, no worker.
  const std::vector<SinkCall> calls = shared_sink->calls();
  // Has to come before calls[0] is read, and shows that no window was opened or closed around the
  // refusal.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].kind, Kind::error);
  EXPECT_EQ(calls[0].title, "Ошибка");
  EXPECT_EQ(calls[0].text, "Папка результатов " + path_to_utf8(results()) +
                               " занята другой обработкой; дождитесь её окончания и начните снова");
  // The finish function belongs to a started worker. A caller that waits for it after a refusal
  // would wait for ever, so it has to go by the returned value.
  EXPECT_FALSE(finished);
  EXPECT_FALSE(fs::exists(results() / "processing_report.txt"));
}

TEST_F(ProcessingRunTest, ResultsInsideTheXmlFolderGiveTheSameCountsOnEveryRun) {
  for (int round = 1; round <= 3; ++round) {
    // The results lie below the input folder, so from the second round on the copies of the round
    // before are among the files a search could meet. Read as documents, they would raise each
    // count.
    const PreparedRun prepared = prepare_processing_run({dir.text("in"), "", dir.path() / "in" / "results"});
    ASSERT_EQ(prepared.status, RunPreparation::ready) << prepared.error;
    run_processing_worker(prepared.settings, sink);

    EXPECT_EQ(results_call().summary.stats, (SeekerStatistics{4, 3, 5, 3})) << "run " << round;
  }
  // No copies of copies: after three rounds the names are those of a single run.
  EXPECT_EQ(names_in(dir.path() / "in" / "results" / "all_xml_files"), testing::all_copy_names());
}

// Results put inside the XML folder, then another results folder chosen: the earlier copies
// were read as documents (every count doubled, copies of copies named twice over).
TEST_F(ProcessingRunTest, AnEarlierResultsFolderInsideTheXmlFolderIsNotReadAgain) {
  for (const char* results_name : {"results", "results 2"}) {
    // As the front ends start a run: the results folder held, and so marked.
    ASSERT_TRUE(run_processing({dir.text("in"), "", dir.path() / "in" / results_name}, sink));
    EXPECT_EQ(results_call().summary.stats, (SeekerStatistics{4, 3, 5, 3})) << results_name;
  }
  EXPECT_EQ(names_in(dir.path() / "in" / "results 2" / "all_xml_files"), testing::all_copy_names());
  const std::string reason = "папка копий прежней обработки: в ней копии, они не читаются";
  // Read from the second run, for which the first run's folders are foreign copies. Both are named
  // with the reason, so a reader of the report can see why they were passed over.
  EXPECT_EQ(
      results_call().summary.findings.skipped_inputs,
      (std::vector<NamedFailure>{{path_to_utf8(dir.path() / "in" / "results" / "all_xml_files"), reason},
                                 {path_to_utf8(dir.path() / "in" / "results" / "matching_cadastral_files"), reason}}));
}

TEST_F(ProcessingRunTest, OneFilesBytesAreStoredOnceAcrossBothFolders) {
  write_list({kNumber4, kNumber37});
  run(dir.text("in"), path_to_utf8(list_path()));

  const fs::path all = results() / "all_xml_files";
  const fs::path matching = results() / "matching_cadastral_files";
  // b.xml is the first file of 21:04:0501002:4, sub/a.xml of 21:04:0501002:37.
  EXPECT_TRUE(fs::equivalent(matching / "21_04_0501002_4_b.xml", all / "21_04_0501002_4_b.xml"));
  // Two names for one source: sub/a.xml holds both numbers, so the listed copy of one number and
  // the full copy of the other are the same file on disk.
  EXPECT_TRUE(fs::equivalent(matching / "21_04_0501002_37_a.xml", all / "21_04_0501002_4_a.xml"));
  // The three names are its copies under both numbers in all_xml_files and the listed copy in the
  // other folder.
  EXPECT_EQ(testing::link_count(all / "21_04_0501002_37_a.xml"), 3u);
  EXPECT_EQ(testing::link_count(all / "2_1_123456_1_a.xml"), 2u);  // sub/deeper/a.xml, twice in all
  // The name without "(2)" was taken by sub/a.xml, which has the same number and the same file
  // name. The second document gets a number added and does not replace the first.
  EXPECT_EQ(read_file(all / "21_04_0501002_4_a (2).xml"), read_file(dir.path() / "in" / "sub" / "deeper" / "a.xml"));
}

TEST_F(ProcessingRunTest, LeftoversOfAKilledRunAreRemovedAtTheNextStart) {
#ifdef _WIN32
  MORWICK_SKIP_ON_WINDOWS("an ended process's id is made with fork and waitpid");
#else
  // A child that ends at once gives an id that belonged to a real process. Waiting for it matters:
  // until it is reaped, the system still lists the id as a process.
  const pid_t ended = ::fork();
  // Leaves without running the test program's exit handlers or flushing its buffers a second time.
  if (ended == 0) ::_exit(0);
  ::waitpid(ended, nullptr, 0);
  // The first number in the name is the id of the process that wrote the file, and by it a
  // leftover is told from a file still being written.
  const std::string leftover = ".morwick-" + std::to_string(ended) + "-12.tmp";
  for (const char* folder : {"results/", "results/all_xml_files/", "results/matching_cadastral_files/"}) {
    dir.write(folder + leftover, "half a copy");
    // Process 1 runs as long as the system does, so a file with its id must be taken as one in use
    // and kept.
    dir.write(std::string(folder) + ".morwick-1-1.tmp", "of a process still running");
  }

  run(dir.text("in"));

  // The results folder and both folders inside it are checked, since files are written in all
  // three under temporary names first.
  for (const char* folder : {"results", "results/all_xml_files", "results/matching_cadastral_files"}) {
    EXPECT_FALSE(fs::exists(dir.path() / folder / leftover)) << folder;
    EXPECT_TRUE(fs::exists(dir.path() / folder / ".morwick-1-1.tmp")) << folder;
  }
#endif
}

TEST_F(ProcessingRunTest, CopiesThatCannotFitEndTheRunBeforeAnyCopy) {
  std::string why_not;
  // A small disk of its own, so that it can be filled without touching the real one. It is also
  // the results folder, and has to live until the last check.
  const std::unique_ptr<testing::ScratchMount> disk =
      testing::ScratchMount::try_mount(testing::ScratchMount::Kind::tmpfs, 512, dir.path(), why_not);
  // Mounting needs rights that not every machine gives, so the test is skipped with the reason and
  // does not fail.
  if (!disk) GTEST_SKIP() << why_not;
  // Two different files of 400 KB: no link can spare the second.
  dir.write("in/big1.xml", xml_with_padding(kNumber37, 400 * 1024));
  dir.write("in/big2.xml", xml_with_padding(kNumber37, 400 * 1024));

  const PreparedRun prepared = prepare_processing_run({dir.text("in"), "", disk->path()});
  ASSERT_EQ(prepared.status, RunPreparation::ready) << prepared.error;
  run_processing_worker(prepared.settings, sink);

  std::vector<SinkCall> storage;
  // The run gets past its preparation and ends with an error from the worker, not with a refusal.
  const SinkCall* error = last_call(sink, Kind::error, storage);
  ASSERT_NE(error, nullptr);
  // Only the beginning is compared, because the amounts that follow depend on the sizes of the
  // files.
  EXPECT_TRUE(error->text.starts_with("Произошла ошибка при обработке: Недостаточно места на диске для копий в " +
                                      path_to_utf8(disk->path() / "all_xml_files") + ": нужно "))
      << error->text;
  // One of the two would have fitted. That the folder is empty shows that the room was worked out
  // for all copies before the first was made.
  EXPECT_TRUE(names_in(disk->path() / "all_xml_files").empty());
}

// A second run into the same folder replaces its earlier copies: only what it adds, and room
// to write one replacement beside the file it replaces, must be free.
TEST_F(ProcessingRunTest, SecondRunOnANearlyFullDiskNeedsOnlyWhatItAdds) {
  std::string why_not;
  const std::unique_ptr<testing::ScratchMount> disk =
      testing::ScratchMount::try_mount(testing::ScratchMount::Kind::tmpfs, 768, dir.path(), why_not);
  if (!disk) GTEST_SKIP() << why_not;
  // Six files of 100 KB take 600 of the 768. Asking for the full 600 again in the second round
  // would fail with 168 left, while one replacement of 100 still fits.
  for (int i = 0; i < 6; ++i) {
    dir.write("in-many/f" + std::to_string(i) + ".xml",
              xml_with_padding(("21:04:0501002:" + std::to_string(i + 1)).c_str(), 100 * 1024));
  }
  for (int round = 0; round < 2; ++round) {
    // Each round has its own sink, so the last call and its counts are those of that round.
    RecordingSink round_sink;
    const PreparedRun prepared = prepare_processing_run({dir.text("in-many"), "", disk->path()});
    ASSERT_EQ(prepared.status, RunPreparation::ready) << prepared.error;
    run_processing_worker(prepared.settings, round_sink);
    ASSERT_EQ(round_sink.calls().back().kind, Kind::results)
        << "round " << round << ": " << round_sink.calls().back().text;
    // Copies that replace earlier ones count like new ones: the second round reports six as well.
    EXPECT_EQ(round_sink.calls().back().summary.total_moved, 6u);
    EXPECT_EQ(round_sink.calls().back().summary.failed_files, 0u);
  }
}

TEST_F(ProcessingRunTest, ListedCopiesAreNotMadeWhenTheCopiesOfAllCannotFit) {
  std::string why_not;
  const std::unique_ptr<testing::ScratchMount> disk =
      testing::ScratchMount::try_mount(testing::ScratchMount::Kind::tmpfs, 768, dir.path(), why_not);
  if (!disk) GTEST_SKIP() << why_not;
  // The listed number's file alone would fit; with the other file it cannot.
  dir.write("in/big1.xml", xml_with_padding(kNumber37, 400 * 1024));
  // Another number than the listed one, so this file is wanted only in the folder of all copies.
  // Together they need 800 of the 768.
  dir.write("in/big2.xml", xml_with_padding("21:04:0501002:38", 400 * 1024));
  write_list({kNumber37});

  const PreparedRun prepared = prepare_processing_run({dir.text("in"), path_to_utf8(list_path()), disk->path()});
  ASSERT_EQ(prepared.status, RunPreparation::ready) << prepared.error;
  run_processing_worker(prepared.settings, sink);

  std::vector<SinkCall> storage;
  const SinkCall* error = last_call(sink, Kind::error, storage);
  ASSERT_NE(error, nullptr);
  EXPECT_TRUE(error->text.starts_with("Произошла ошибка при обработке: Недостаточно места на диске")) << error->text;
  // The listed copies come first in a run, at 70 before 80, so this folder stays empty only if the
  // room for both folders is worked out before either is begun.
  EXPECT_TRUE(names_in(disk->path() / "matching_cadastral_files").empty());
  EXPECT_TRUE(names_in(disk->path() / "all_xml_files").empty());
}

// The one entry point of both front ends: a refused start reaches the sink as its only
// message, and no worker runs.
struct RefusalCase {
  const char* name;
  const char* xml;      // under the test's folder
  const char* list;     // under the test's folder; empty for none
  const char* results;  // under the test's folder
  // Makes the test hold the results folder itself, as another run would.
  bool hold_lock;
  std::string text;  // "{results}" stands for the results folder

  friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
};

class RunRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RunRefusalTest, ShowsOnlyTheErrorAndRunsNothing) {
  const RefusalCase& c = GetParam();
  TempDir dir;
  testing::write_input_tree(dir);
  dir.write("a-file", "");
  const fs::path results = dir.path() / c.results;
  // Optional because only one case takes the lock. It is declared out here so that it outlives the
  // block below and is still held when the run is started.
  std::optional<ResultsFolderLock> other_run;
  if (c.hold_lock) {
    // The folder has to be there to be locked, and is made for this case only: the others must see
    // a results folder that does not exist.
    fs::create_directories(results);
    other_run = ResultsFolderLock::try_acquire(results);
  }
  DiagnosticCapture quiet;
  RecordingSink sink;

  EXPECT_FALSE(run_processing({dir.text(c.xml), *c.list == '\0' ? "" : dir.text(c.list), results}, sink));

  std::string expected = c.text;
  if (const std::size_t at = expected.find("{results}"); at != std::string::npos) {
    // The 9 is the length of "{results}"; a text that does not name the folder is left as it is.
    expected.replace(at, 9, path_to_utf8(results));
  }
  const std::vector<SinkCall> calls = sink.calls();
  // One call in all: no window was opened, so there is none to close, and no results follow.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].kind, Kind::error);
  EXPECT_EQ(calls[0].title, "Ошибка");
  // Only the beginning is compared, since a folder that could not be made is followed by the
  // system's reason, which differs between systems.
  EXPECT_TRUE(calls[0].text.starts_with(expected)) << calls[0].text;
  EXPECT_FALSE(fs::exists(results / "processing_report.txt"));
}

// One case for each way to be refused: the input, the list, the folders and the lock. The text for
// the third ends in a colon, where the reason begins.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunRefusalTest,
    ::testing::Values(
        RefusalCase{"MissingXmlDirectory", "missing", "", "results", false,
                    "Выберите существующую директорию с XML файлами"},
        RefusalCase{"ListNamingNothing", "in", "list.xlsx", "results", false,
                    "Выберите существующий Excel файл со списком номеров"},
        RefusalCase{"ResultsFolderNotMade", "in", "", "a-file/results", false,
                    "не удалось создать папку результатов: {results}: "},
        RefusalCase{"ResultsFolderBusy", "in", "", "results", true,
                    "Папка результатов {results} занята другой обработкой; дождитесь её окончания и начните снова"}),
    testing::name_of_case<RefusalCase>);

TEST_F(ProcessingRunTest, RunProcessingRunsTheWorkerOnThisThreadAndLetsGoOfTheFolder) {
  // Returns true once the run is over, so the sink can be read at once, without waiting for a
  // finish function.
  EXPECT_TRUE(run_processing({dir.text("in"), "", results()}, sink));
  EXPECT_EQ(sink.window_calls(), (std::vector<Kind>{Kind::show_window, Kind::close, Kind::results}));
  // Taking the lock succeeds only if the run has let go of it, which the next run in the same
  // program depends on.
  EXPECT_TRUE(ResultsFolderLock::try_acquire(results()).has_value());
}

}  // namespace
}  // namespace morwick
