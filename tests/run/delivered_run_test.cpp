// Whole runs over registry deliveries and a zipped folder against the same documents
// unpacked: the same report, copies (with signatures) and workbook, apart from the paths.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cell_value.hpp"
#include "diagnostics.hpp"
#include "list_workbook.hpp"
#include "processing_run.hpp"
#include "recording_sink.hpp"
#include "support/run_fixture.hpp"
#include "utf8_path.hpp"
#include "workbook_reader.hpp"

namespace fs = std::filesystem;

namespace morwick {
namespace {

using testing::names_in;
using testing::read_file;
using testing::TempDir;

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
      text += spreadsheet::text_form(table.cell(row, column)) + "\t";
    }
  }
  return text;
}

struct RunResults {
  fs::path folder;
  testing::SinkCall message;
};

RunResults run_over(const TempDir& dir, std::string_view input, const fs::path& list) {
  RunResults results{dir.path() / path_from_utf8(std::string(input) + "-results"), {}};
  const PreparedRun prepared =
      prepare_processing_run({path_to_utf8(kInputs / path_from_utf8(input)), path_to_utf8(list), results.folder});
  EXPECT_EQ(prepared.status, RunPreparation::ready) << prepared.error;
  testing::RecordingSink sink;
  run_processing_worker(prepared.settings, sink);
  for (const testing::SinkCall& call : sink.calls()) {
    if (call.kind == testing::SinkCall::Kind::results) results.message = call;
  }
  return results;
}

void expect_same_copies(const fs::path& packed, const fs::path& unpacked) {
  ASSERT_EQ(names_in(packed), names_in(unpacked));
  for (const std::string& name : names_in(unpacked)) {
    const fs::path file = path_from_utf8(name);
    EXPECT_EQ(read_file(packed / file), read_file(unpacked / file)) << name;
    EXPECT_EQ(fs::last_write_time(packed / file), fs::last_write_time(unpacked / file)) << name;
  }
}

TEST(DeliveredRunTest, GivesWhatTheSameDocumentsUnpackedGive) {
  TempDir dir;
  DiagnosticCapture diagnostics;
  const fs::path list = dir.path() / path_from_utf8("список.xlsx");
  testing::write_list_workbook(list, {"21:01:0000001:1", "21:01:0000001:3", "21:01:0000001:5", "21:01:0000001:99"});

  const RunResults packed = run_over(dir, "packed", list);
  const RunResults unpacked = run_over(dir, "unpacked", list);

  // The same counts; only the results folders differ.
  RunSummary unpacked_summary = unpacked.message.summary;
  EXPECT_EQ(unpacked_summary.results_directory, path_to_utf8(unpacked.folder));
  unpacked_summary.results_directory = packed.message.summary.results_directory;
  EXPECT_EQ(packed.message.summary, unpacked_summary);
  EXPECT_EQ(packed.message.summary.stats.total_xml_files, 5u);
  EXPECT_EQ(packed.message.summary.matching_files_count, 3u);
  EXPECT_EQ(packed.message.summary.failed_files, 0u);
  EXPECT_EQ(read_file(packed.folder / "processing_report.txt"), read_file(unpacked.folder / "processing_report.txt"));
  expect_same_copies(packed.folder / "all_xml_files", unpacked.folder / "all_xml_files");
  expect_same_copies(packed.folder / "matching_cadastral_files", unpacked.folder / "matching_cadastral_files");
  EXPECT_EQ(names_in(packed.folder / "matching_cadastral_files"),
            (std::vector<std::string>{"21_01_0000001_1_report-a.xml", "21_01_0000001_1_report-a.xml.sig",
                                      "21_01_0000001_3_report-b.xml", "21_01_0000001_3_report-b_xml.sig",
                                      "21_01_0000001_5_участок 5.xml", "21_01_0000001_5_участок 5.xml.p7s"}));
  EXPECT_EQ(workbook_text(packed.folder / "updated_cadastral_list.xlsx"),
            workbook_text(unpacked.folder / "updated_cadastral_list.xlsx"));
  EXPECT_NE(workbook_text(packed.folder / "updated_cadastral_list.xlsx").find("\treport-a.xml\t"), std::string::npos);
}

}  // namespace
}  // namespace morwick
