// A run cancelled by the person at each kind of step: it stops before its next file or copy,
// keeps every file it wrote whole, leaves no temporary file, reports what it did and lets go
// of the results folder.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "list_workbook.hpp"
#include "platform/diagnostics.hpp"
#include "platform/utf8_path.hpp"
#include "recording_sink.hpp"
#include "run/processing_run.hpp"
#include "run/results_folder_lock.hpp"
#include "support/case_name.hpp"
#include "support/run_fixture.hpp"

namespace fs = std::filesystem;

namespace morwick {
namespace {

using testing::kNumber37;
using testing::kNumber4;
using testing::read_file;
using testing::RecordingSink;
using testing::SinkCall;
using testing::TempDir;
using Kind = SinkCall::Kind;

// Sets the run's cancel flag at the given update of a stage text (1: the stage's own update,
// 2: the first item done within it), as a person pressing «Отмена» then would.
class CancellingSink : public RecordingSink {
 public:
  CancellingSink(std::string stage, int update) : stage_(std::move(stage)), update_(update) {}

  void update_progress(ProgressWindowId window, std::string_view text, int value) override {
    RecordingSink::update_progress(window, text, value);
    if (text == stage_ && ++seen_ == update_) flag->store(true);
  }

  const std::shared_ptr<std::atomic<bool>> flag = std::make_shared<std::atomic<bool>>(false);

 private:
  std::string stage_;
  int update_;
  int seen_ = 0;
};

struct CancelCase {
  const char* name;
  const char* stage;
  int update;
  bool with_list;
  std::size_t files_read;   // total_xml_files of the summary
  std::size_t copies_made;  // in "all_xml_files"
  std::size_t listed_copies;
  friend std::ostream& operator<<(std::ostream& out, const CancelCase& c) { return out << c.name; }
};

class CancelledRunTest : public ::testing::TestWithParam<CancelCase> {
 protected:
  void SetUp() override { testing::write_input_tree(dir); }
  fs::path results() const { return dir.path() / "results"; }

  TempDir dir;
  DiagnosticCapture diagnostics;
};

// Names of files a write left behind under a temporary name, anywhere in folder.
std::vector<std::string> temporary_files_in(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = path_to_utf8(entry.path().filename());
    if (name.ends_with(".tmp")) found.push_back(name);
  }
  return found;
}

TEST_P(CancelledRunTest, StopsBeforeTheNextFileAndReportsWhatWasDone) {
  const CancelCase& c = GetParam();
  CancellingSink sink(c.stage, c.update);
  std::string list;
  if (c.with_list) {
    list = dir.text("list.xlsx");
    testing::write_list_workbook(dir.path() / "list.xlsx", {kNumber4, kNumber37});
  }

  RunRequest request{dir.text("in"), list, results()};
  request.cancel_flag = sink.flag;
  ASSERT_TRUE(run_processing(request, sink));

  EXPECT_EQ(sink.window_calls(), (std::vector<Kind>{Kind::show_window, Kind::close, Kind::results}));
  const std::vector<SinkCall> calls = sink.calls();
  const RunSummary& summary = calls.back().summary;
  EXPECT_TRUE(summary.cancelled);
  EXPECT_EQ(summary.stats.total_xml_files, c.files_read);
  EXPECT_EQ(summary.total_moved, c.copies_made);
  EXPECT_EQ(summary.matching_files_count, c.listed_copies);
  EXPECT_EQ(summary.results_directory, path_to_utf8(results()));

  // Every copy made is whole: the same bytes as a source file holding its number.
  const std::vector<std::string> copies = testing::names_in(results() / "all_xml_files");
  EXPECT_EQ(copies.size(), c.copies_made);
  for (const std::string& name : copies) {
    EXPECT_NE(read_file(results() / "all_xml_files" / name).find("<cad_number>"), std::string::npos) << name;
  }
  EXPECT_EQ(testing::names_in(results() / "matching_cadastral_files").size(), c.listed_copies);
  EXPECT_TRUE(temporary_files_in(results()).empty());

  const std::string report = testing::written_report(results());
  EXPECT_TRUE(
      report.starts_with("=== ОТЧЕТ О ОБРАБОТКЕ XML ФАЙЛОВ ===\n\nОбработка прервана пользователем\n\n"
                         "Общая статистика:\n- Всего XML файлов найдено: " +
                         std::to_string(c.files_read) + "\n"))
      << report;
  EXPECT_NE(report.find("- Файлов скопировано в 'all_xml_files': " + std::to_string(c.copies_made) + "\n"),
            std::string::npos)
      << report;
  EXPECT_TRUE(ResultsFolderLock::try_acquire(results()).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CancelledRunTest,
    ::testing::Values(CancelCase{"BeforeTheFilesAreListed", "Анализ найденных файлов...", 1, false, 0, 0, 0},
                      CancelCase{"AfterTheFirstFileRead", "Извлечение кадастровых номеров...", 2, false, 1, 0, 0},
                      CancelCase{"AfterTheFirstCopy", "Организация всех найденных файлов...", 2, false, 4, 1, 0},
                      CancelCase{"AfterTheFirstListedCopy", "Организация файлов из Excel списка...", 2, true, 4, 0, 1}),
    testing::name_of_case<CancelCase>);

TEST(CancelledRun, FlagSetAfterTheLastCopyGivesACompleteRun) {
  TempDir dir;
  testing::write_input_tree(dir);
  DiagnosticCapture diagnostics;
  CancellingSink sink("Создание отчета...", 1);
  RunRequest request{dir.text("in"), "", dir.path() / "results"};
  request.cancel_flag = sink.flag;
  ASSERT_TRUE(run_processing(request, sink));
  EXPECT_FALSE(sink.calls().back().summary.cancelled);
  EXPECT_EQ(sink.calls().back().summary.total_moved, testing::all_copy_names().size());
}

}  // namespace
}  // namespace morwick
