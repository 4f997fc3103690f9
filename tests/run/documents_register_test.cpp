// The register a run writes of its documents: a row per number of each document, with the
// document's kind, date and registry number, the number's newest document, its copy and whether
// a signature went with it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "no_progress.hpp"
#include "platform/diagnostics.hpp"
#include "platform/utf8_path.hpp"
#include "run/processing_run.hpp"
#include "spreadsheet/cell_value.hpp"
#include "spreadsheet/workbook_reader.hpp"
#include "support/run_fixture.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace morwick {
namespace {

using testing::kNumber37;
using testing::kNumber4;
using testing::NoProgress;
using testing::TempDir;

RunOutcome run_over(const fs::path& input, const fs::path& results) {
  NoProgress observer;
  DiagnosticCapture quiet;
  return carry_out_run({path_to_utf8(input), "", results}, observer);
}

// The register's rows, cells joined by " | ", the header first.
std::vector<std::string> register_rows(const fs::path& results) {
  const spreadsheet::Table table = spreadsheet::read_first_worksheet(results / "documents_register.xlsx");
  std::vector<std::string> rows(1);
  for (std::size_t column = 0; column < table.column_count(); ++column) {
    rows.front() += (column > 0 ? " | " : "") + table.label_text(column);
  }
  for (std::size_t row = 0; row < table.row_count(); ++row) {
    std::string& line = rows.emplace_back();
    for (std::size_t column = 0; column < table.column_count(); ++column) {
      line += (column > 0 ? " | " : "") + spreadsheet::text_form(table.cell(row, column));
    }
  }
  return rows;
}

constexpr const char* kHeader =
    "Кадастровый номер | Документ | Вид документа | Дата документа | Номер документа | Новейший | Копия | Подпись | "
    "Подписал | Дата подписи";

TEST(DocumentsRegisterTest, TellsEachDocumentsKindDateAndCopyAndTheNewestOfANumber) {
  TempDir dir;
  dir.write("in/a_old.xml", std::string("<KVZU><Parcels><Parcel CadastralNumber=\"") + kNumber37 +
                                "\"/></Parcels><CertificationDoc><Date>2017-07-10</Date>"
                                "<Number>99/2017/22503527</Number></CertificationDoc></KVZU>");
  dir.write("in/a_old.xml.sig", "signature");
  dir.write("in/b_new.xml",
            std::string("<extract_about_property_land><details_statement><group_top_requisites>"
                        "<date_formation>2023-07-27</date_formation><registration_number>КУВИ-001/2023-1"
                        "</registration_number></group_top_requisites></details_statement><cad_number>") +
                kNumber37 + "</cad_number><cad_number>" + kNumber4 + "</cad_number></extract_about_property_land>");
  dir.write("in/sub/c_plan.xml", std::string("<MP><cad_number>") + kNumber4 + "</cad_number></MP>");

  const RunOutcome outcome = run_over(dir.path() / "in", dir.path() / "results");
  ASSERT_EQ(outcome.kind, RunOutcome::Kind::done) << outcome.text;
  EXPECT_TRUE(outcome.summary.findings.register_written);
  const std::string plan = path_to_utf8(path_from_utf8("sub") / "c_plan.xml");
  const std::vector<std::string> expected = {
      kHeader,
      std::string(kNumber37) +
          " | a_old.xml | Кадастровая выписка о земельном участке | 2017-07-10 | 99/2017/22503527 |  | "
          "21_04_0501002_37_a_old.xml | не читается |  | ",
      std::string(kNumber37) +
          " | b_new.xml | Выписка из ЕГРН об объекте недвижимости (земельный участок) | 2023-07-27 | "
          "КУВИ-001/2023-1 | да | 21_04_0501002_37_b_new.xml | нет |  | ",
      std::string(kNumber4) +
          " | b_new.xml | Выписка из ЕГРН об объекте недвижимости (земельный участок) | 2023-07-27 | "
          "КУВИ-001/2023-1 | да | 21_04_0501002_4_b_new.xml | нет |  | ",
      std::string(kNumber4) + " | " + plan + " | не определён |  |  |  | 21_04_0501002_4_c_plan.xml | нет |  | ",
  };
  EXPECT_EQ(register_rows(dir.path() / "results"), expected);
  const std::string report = testing::written_report(dir.path() / "results");
  EXPECT_NE(report.find("Документы по видам:\n"
                        "- Кадастровая выписка о земельном участке: 1\n"
                        "- Выписка из ЕГРН об объекте недвижимости (земельный участок): 1\n"
                        "- не определён: 1\n"),
            std::string::npos)
      << report;
}

TEST(DocumentsRegisterTest, NamesAnArchivesMemberByItsPlaceAndItsSignature) {
  TempDir dir;
  const fs::path packed = path_from_utf8(MORWICK_ARCHIVE_FIXTURES) / "run" / "packed";
  const RunOutcome outcome = run_over(packed, dir.path() / "results");
  ASSERT_EQ(outcome.kind, RunOutcome::Kind::done) << outcome.text;
  const std::vector<std::string> rows = register_rows(dir.path() / "results");
  ASSERT_GE(rows.size(), 2u);
  const std::string member =
      path_to_utf8(path_from_utf8("d1") / "Response-80000001.zip" / "report-a.zip" / "report-a.xml");
  // The tests' signer signed the member when the test archives were made: that day's date.
  const std::string signed_row = "21:01:0000001:1 | " + member +
                                 " | Выписка из ЕГРН об объекте недвижимости (земельный участок) |  |  |  | "
                                 "21_01_0000001_1_report-a.xml | действительна | Управление Росреестра | ";
  EXPECT_TRUE(rows[1].starts_with(signed_row)) << rows[1];
  EXPECT_EQ(rows[1].size(), signed_row.size() + std::string_view("2027-01-03").size()) << rows[1];
}

TEST(DocumentsRegisterTest, ARegisterThatCannotBeWrittenIsNamedAmongTheFailedWrites) {
  TempDir dir;
  testing::write_input_tree(dir);
  fs::create_directories(dir.path() / "results" / "documents_register.xlsx");
  const RunOutcome outcome = run_over(dir.path() / "in", dir.path() / "results");
  ASSERT_EQ(outcome.kind, RunOutcome::Kind::done) << outcome.text;
  const RunFindings& findings = outcome.summary.findings;
  EXPECT_FALSE(findings.register_written);
  ASSERT_EQ(findings.failed_writes.size(), 1u);
  EXPECT_EQ(findings.failed_writes.front().path, path_to_utf8(dir.path() / "results" / "documents_register.xlsx"));
  EXPECT_EQ(outcome.summary.failed_files, 1u);
  EXPECT_EQ(testing::written_report(dir.path() / "results").find("documents_register.xlsx - реестр"),
            std::string::npos);
}

}  // namespace
}  // namespace morwick
