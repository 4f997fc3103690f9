// Whole runs over registry deliveries and a zipped folder against the same documents
// unpacked: the same report, copies (with signatures) and workbook, apart from the paths.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "list_workbook.hpp"
#include "platform/diagnostics.hpp"
#include "platform/utf8_path.hpp"
#include "recording_sink.hpp"
#include "run/processing_run.hpp"
#include "run/results_message.hpp"
#include "spreadsheet/cell_value.hpp"
#include "spreadsheet/workbook_reader.hpp"
#include "support/run_fixture.hpp"
#include "support/run_program.hpp"

namespace fs = std::filesystem;

namespace morwick {
namespace {

using testing::names_in;
using testing::read_file;
using testing::TempDir;

// Default parent of the "packed" and "unpacked" input folders; the tests over "faulty" and
// "unholdable" pass the archive fixtures' root instead.
const fs::path kInputs = path_from_utf8(MORWICK_ARCHIVE_FIXTURES) / "run";

// Every cell's text form, row by row. The found-file column names files by their own name,
// which a document keeps inside an archive.
std::string workbook_text(const fs::path& workbook) {
  const spreadsheet::Table table = spreadsheet::read_first_worksheet(workbook);
  std::string text;
  for (std::size_t column = 0; column < table.column_count(); ++column) text += table.label_text(column) + "\t";
  for (std::size_t row = 0; row < table.row_count(); ++row) {
    text += "\n";
    for (std::size_t column = 0; column < table.column_count(); ++column) {
      // With a tab after every cell, a value past the first column stands between two tabs. The
      // search for "\treport-a.xml\t" below relies on that.
      text += spreadsheet::text_form(table.cell(row, column)) + "\t";
    }
  }
  return text;
}

struct RunResults {
  fs::path folder;
  // Stays as constructed when the run ended with a warning or an error instead of results, so
  // checks of its figures then fail.
  testing::SinkCall message;
};

// One whole run on the calling thread: preparation first, then the worker with the settings it
// gave. The XML folder is inputs / input, and an empty list path means a run without a list.
RunResults run_over(const TempDir& dir, std::string_view input, const fs::path& list,
                    const fs::path& inputs = kInputs) {
  // The folder is named after the input, "packed" giving "packed-results", so two runs in one
  // TempDir stay apart. The read-only test builds this same name by hand and must be kept in step.
  RunResults results{dir.path() / path_from_utf8(std::string(input) + "-results"), {}};
  const PreparedRun prepared =
      prepare_processing_run({path_to_utf8(inputs / path_from_utf8(input)), path_to_utf8(list), results.folder});
  // ASSERT_EQ needs a function that returns void, so a failed preparation is only recorded here
  // and the worker still runs.
  EXPECT_EQ(prepared.status, RunPreparation::ready) << prepared.error;
  testing::RecordingSink sink;
  run_processing_worker(prepared.settings, sink);
  for (const testing::SinkCall& call : sink.calls()) {
    if (call.kind == testing::SinkCall::Kind::results) results.message = call;
  }
  return results;
}

// Compares names, bytes and modification times. The names go first, with ASSERT_EQ, because the
// loop opens each name of one folder in the other as well.
void expect_same_copies(const fs::path& packed, const fs::path& unpacked) {
  ASSERT_EQ(names_in(packed), names_in(unpacked));
  for (const std::string& name : names_in(unpacked)) {
    const fs::path file = path_from_utf8(name);
    EXPECT_EQ(read_file(packed / file), read_file(unpacked / file)) << name;
    // A document taken out of an archive must get the same file time on its copy as the unpacked
    // document does, to the full precision of the clock.
    EXPECT_EQ(fs::last_write_time(packed / file), fs::last_write_time(unpacked / file)) << name;
  }
}

TEST(DeliveredRunTest, GivesWhatTheSameDocumentsUnpackedGive) {
  TempDir dir;
  DiagnosticCapture diagnostics;
  const fs::path list = dir.path() / path_from_utf8("список.xlsx");
  // The copies checked below exist for the numbers ending in 1, 3 and 5. The one ending in 99 is
  // in no document, so three of the four listed numbers match.
  testing::write_list_workbook(list, {"21:01:0000001:1", "21:01:0000001:3", "21:01:0000001:5", "21:01:0000001:99"});

  const RunResults packed = run_over(dir, "packed", list);
  const RunResults unpacked = run_over(dir, "unpacked", list);

  // The same counts; only the results folders differ.
  RunSummary unpacked_summary = unpacked.message.summary;
  // Each run must name its own folder. Once that is checked, the field is overwritten with the
  // packed run's value, so that the next comparison covers the rest of the summary.
  EXPECT_EQ(unpacked_summary.results_directory, path_to_utf8(unpacked.folder));
  unpacked_summary.results_directory = packed.message.summary.results_directory;
  EXPECT_EQ(packed.message.summary, unpacked_summary);
  EXPECT_EQ(packed.message.summary.stats.total_xml_files, 5u);
  // Documents are counted here, not files: the three documents and their three signatures make the
  // six names expected below.
  EXPECT_EQ(packed.message.summary.matching_files_count, 3u);
  EXPECT_EQ(packed.message.summary.failed_files, 0u);
  EXPECT_EQ(read_file(packed.folder / "processing_report.txt"), read_file(unpacked.folder / "processing_report.txt"));
  expect_same_copies(packed.folder / "all_xml_files", unpacked.folder / "all_xml_files");
  expect_same_copies(packed.folder / "matching_cadastral_files", unpacked.folder / "matching_cadastral_files");
  // A copy's name is the number with underscores for colons, then the source's name:
  // 21:01:0000001:1 and report-a.xml give 21_01_0000001_1_report-a.xml. A signature keeps its own
  // form of suffix, either after ".xml" or as "_xml.sig".
  EXPECT_EQ(names_in(packed.folder / "matching_cadastral_files"),
            (std::vector<std::string>{"21_01_0000001_1_report-a.xml", "21_01_0000001_1_report-a.xml.sig",
                                      "21_01_0000001_3_report-b.xml", "21_01_0000001_3_report-b_xml.sig",
                                      "21_01_0000001_5_участок 5.xml", "21_01_0000001_5_участок 5.xml.p7s"}));
  EXPECT_EQ(workbook_text(packed.folder / "updated_cadastral_list.xlsx"),
            workbook_text(unpacked.folder / "updated_cadastral_list.xlsx"));
  // Equality alone would also hold for two empty columns. The tabs on both sides show that the
  // cell is the bare name, with no archive path before it.
  EXPECT_NE(workbook_text(packed.folder / "updated_cadastral_list.xlsx").find("\treport-a.xml\t"), std::string::npos);
}

// A folder after failed downloads: one good delivery, one cut short, one with a flipped byte,
// and a document that is not well-formed. The run reads what it can and names the rest.
TEST(DeliveredRunTest, SkippedDeliveriesAndDocumentsAreCountedAndNamed) {
  TempDir dir;
  DiagnosticCapture diagnostics;
  // The empty braces make an empty list path, so no list takes part in this run.
  const RunResults results = run_over(dir, "faulty", {}, path_from_utf8(MORWICK_ARCHIVE_FIXTURES));
  const RunSummary& summary = results.message.summary;
  const std::string faulty = path_to_utf8(path_from_utf8(MORWICK_ARCHIVE_FIXTURES) / "faulty");
  // Joins through fs::path, so that the expected texts have the system's own separators, as the
  // reported paths do.
  const auto at = [&faulty](std::string_view relative) {
    return path_to_utf8(path_from_utf8(faulty) / path_from_utf8(relative));
  };

  EXPECT_EQ(summary.stats.total_xml_files, 2u);  // the good delivery's document and broken.xml
  // An ASSERT, since the three entries are indexed next. broken.xml is both here and in the total
  // above: that total counts documents found, not documents read.
  ASSERT_EQ(summary.findings.skipped_inputs.size(), 3u);
  EXPECT_EQ(summary.findings.skipped_inputs[0],
            (NamedFailure{at("Response-2.zip"), "архив обрезан (скачан не полностью?)"}));
  // The flipped byte is blamed on the inner archive, not on the delivery around it: the path goes
  // through Response-3.zip to report-flip.zip.
  EXPECT_EQ(
      summary.findings.skipped_inputs[1],
      (NamedFailure{at("Response-3.zip") + (fs::path::preferred_separator == '/' ? "/" : "\\") + "report-flip.zip",
                    "архив повреждён: контрольная сумма не совпадает"}));
  EXPECT_EQ(summary.findings.skipped_inputs[2].path, at("broken.xml"));
  // Only the start is pinned; what stands inside the bracket is left open.
  EXPECT_TRUE(summary.findings.skipped_inputs[2].reason.starts_with("документ повреждён или не является XML ("))
      << summary.findings.skipped_inputs[2].reason;

  const std::string message = compose_results_text(summary);
  // Skipped inputs leave the success heading in place and add a warning line; writes that fail
  // change the heading, as the read-only test shows.
  EXPECT_TRUE(message.starts_with("✅ Обработка завершена успешно!\n")) << message;
  EXPECT_NE(
      message.find(
          "\n\n⚠️ Пропущено файлов и архивов: 3 (подробно в отчете)\n📂 "
          "Папка "
          "результатов: "),
      std::string::npos)
      << message;
  const std::string report = testing::written_report(results.folder);
  EXPECT_NE(report.find("\nПропущенные файлы и архивы (не прочитаны):\n- " + at("Response-2.zip") +
                        ": архив обрезан (скачан не полностью?)\n"),
            std::string::npos)
      << report;
}

// Members named as Windows cannot hold them are copied under the same safe names on every
// system, and the report keeps their own names.
TEST(DeliveredRunTest, MemberNamesWindowsCannotHoldAreCopiedUnderSafeNames) {
  TempDir dir;
  DiagnosticCapture diagnostics;
  const RunResults results = run_over(dir, "unholdable", {}, path_from_utf8(MORWICK_ARCHIVE_FIXTURES));
  // Changing a name is not a failed write, so nothing is counted as failed.
  EXPECT_EQ(results.message.summary.failed_files, 0u);
  // One underscore replaces each character that Windows refuses: q?.xml becomes q_.xml and
  // qu"ote.xml becomes qu_ote.xml, each behind its number.
  EXPECT_EQ(names_in(results.folder / "all_xml_files"),
            (std::vector<std::string>{"21_06_0000001_1_q_.xml", "21_06_0000001_2_st_r.xml", "21_06_0000001_3_lt_.xml",
                                      "21_06_0000001_4_gt_.xml", "21_06_0000001_5_pi_pe.xml",
                                      "21_06_0000001_6_qu_ote.xml", "21_06_0000001_7_tab_.xml"}));
  const std::string report = testing::written_report(results.folder);
  EXPECT_NE(report.find("- 21_06_0000001_1_q_.xml ← q?.xml\n"), std::string::npos) << report;
  EXPECT_NE(report.find("- 21_06_0000001_6_qu_ote.xml ← qu\"ote.xml\n"), std::string::npos) << report;
}

#ifndef _WIN32
// A folder made read-only for the test by a read-only bind mount of itself (root only).
class ReadOnlyFolder {
 public:
  // Binds the folder to itself, then remounts that bind as read-only, so only this folder is
  // affected and not the file system under it. A failure of either step does not throw; the test
  // asks read_only() and skips.
  explicit ReadOnlyFolder(const fs::path& folder) : folder_(path_to_utf8(folder)) {
    fs::create_directories(folder);
    mounted_ = testing::run_program("/usr/bin/mount", {"--bind", folder_, folder_}).exit_code == 0;
    if (!mounted_) return;
    read_only_ = testing::run_program("/usr/bin/mount", {"-o", "remount,bind,ro", folder_, folder_}).exit_code == 0;
  }
  // Undoes the bind even when the remount failed, which is why mounted_ is kept apart from
  // read_only_.
  ~ReadOnlyFolder() {
    if (mounted_) testing::run_program("/usr/bin/umount", {folder_});
  }
  // A copy would unmount the same folder a second time.
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

  bool read_only() const { return read_only_; }

 private:
  std::string folder_;
  bool mounted_ = false;
  bool read_only_ = false;
};

// Copies of archive members that cannot be written give the system's own reason, as plain
// files do, not "Input/output error".
TEST(DeliveredRunTest, MembersNotWrittenGiveTheRealReason) {
  TempDir dir;
  DiagnosticCapture diagnostics;
  // This must be the very folder that run_over derives from "packed". Declared after dir, it is
  // destroyed first, so the mount is gone before the TempDir is.
  const ReadOnlyFolder all_files(dir.path() / "packed-results" / "all_xml_files");
  if (!all_files.read_only()) GTEST_SKIP() << "a read-only bind mount needs root";

  const RunResults results = run_over(dir, "packed", {});
  const RunSummary& summary = results.message.summary;
  EXPECT_EQ(summary.total_moved, 0u);
  // Without this check an empty list would let the loop below pass with nothing tested.
  ASSERT_FALSE(summary.findings.failed_writes.empty());
  // Each file counted as failed must also be named.
  EXPECT_EQ(summary.failed_files, summary.findings.failed_writes.size());
  for (const NamedFailure& failure : summary.findings.failed_writes) {
    EXPECT_EQ(failure.reason, "диск или папка только для чтения") << failure.path;
  }
  EXPECT_TRUE(
      compose_results_text(summary).starts_with("⚠️ Обработка завершена с ошибками\n"));
}
#endif

}  // namespace
}  // namespace morwick
