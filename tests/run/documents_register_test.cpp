// The register a run writes of its documents: a row per number of each document, with the
// document's kind, date and registry number, the number's newest document, its copy and whether
// a signature went with it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "no_progress.hpp"
#include "platform/diagnostics.hpp"
#include "platform/utf8_path.hpp"
#include "run/processing_run.hpp"
#include "run/results_message.hpp"
#include "spreadsheet/cell_value.hpp"
#include "spreadsheet/workbook_reader.hpp"
#include "support/registry_documents.hpp"
#include "support/run_fixture.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace morwick {
namespace {

using testing::kNumber37;
using testing::kNumber4;
using testing::NoProgress;
using testing::TempDir;

// The empty second field means the run gets no list of numbers, so these tests see only what the
// documents themselves give. The outcome is returned whole, because the tests read its kind, its
// findings and its summary before they open the register.
RunOutcome run_over(const fs::path& input, const fs::path& results) {
  NoProgress observer;
  DiagnosticCapture quiet;
  return carry_out_run({path_to_utf8(input), "", results}, observer);
}

// The register's rows, cells joined by " | ", the header first.
std::vector<std::string> register_rows(const fs::path& results) {
  // The reader takes the sheet's first row as the column labels, so the labels have to be fetched
  // apart from the rows. A register with one document row therefore comes back here as two
  // strings, which is what the size checks below count on.
  const spreadsheet::Table table = spreadsheet::read_first_worksheet(results / "documents_register.xlsx");
  // Starts with one empty string, so that rows.front() exists before the labels are added to it.
  std::vector<std::string> rows(1);
  for (std::size_t column = 0; column < table.column_count(); ++column) {
    rows.front() += (column > 0 ? " | " : "") + table.label_text(column);
  }
  for (std::size_t row = 0; row < table.row_count(); ++row) {
    std::string& line = rows.emplace_back();
    for (std::size_t column = 0; column < table.column_count(); ++column) {
      // An empty cell still gets its separator. A row whose last two cells are empty thus ends in
      // " |  | ", and the expected rows below have to be spelled with those trailing blanks.
      line += (column > 0 ? " | " : "") + spreadsheet::text_form(table.cell(row, column));
    }
  }
  return rows;
}

// Ten labels in the register's own order. signature_cells takes its cells by position from this
// order: 1 for the document, 7 to 9 for the signature, who signed and when.
constexpr const char* kHeader =
    "Кадастровый номер | Документ | Вид документа | Дата документа | Номер документа | Новейший | Копия | Подпись | "
    "Подписал | Дата подписи";

// Three documents share two numbers. The newest document is told per number: of the two documents
// holding the first number the one of 2023 wins over the one of 2017. The second number has one
// dated document and one without a date, and the dated one is marked.
TEST(DocumentsRegisterTest, TellsEachDocumentsKindDateAndCopyAndTheNewestOfANumber) {
  TempDir dir;
  dir.write("in/a_old.xml", std::string("<KVZU><Parcels><Parcel CadastralNumber=\"") + kNumber37 +
                                "\"/></Parcels><CertificationDoc><Date>2017-07-10</Date>"
                                "<Number>99/2017/22503527</Number></CertificationDoc></KVZU>");
  // This text is no signature at all, so the register has to say that it cannot be read, which is
  // not the same as the "нет" of a document with nothing beside it.
  dir.write("in/a_old.xml.sig", "signature");
  dir.write("in/b_new.xml",
            std::string("<extract_about_property_land><details_statement><group_top_requisites>"
                        "<date_formation>2023-07-27</date_formation><registration_number>КУВИ-001/2023-1"
                        "</registration_number></group_top_requisites></details_statement><cad_number>") +
                kNumber37 + "</cad_number><cad_number>" + kNumber4 + "</cad_number></extract_about_property_land>");
  // The root element belongs to no kind the register knows, and there is neither a date nor a
  // registry number. The row must still be written, with those cells empty and the kind given as
  // not determined.
  dir.write("in/sub/c_plan.xml", std::string("<MP><cad_number>") + kNumber4 + "</cad_number></MP>");

  const RunOutcome outcome = run_over(dir.path() / "in", dir.path() / "results");
  ASSERT_EQ(outcome.kind, RunOutcome::Kind::done) << outcome.text;
  EXPECT_TRUE(outcome.summary.findings.register_written);
  // Built with the path operator, so the expected place has the separator of the system the test
  // runs on.
  const std::string plan = path_to_utf8(path_from_utf8("sub") / "c_plan.xml");
  // b_new.xml holds both numbers and so has two rows, each with its own copy's name. Three
  // documents thus give four rows below the header. The cell for the newest stays empty in the
  // other rows; it never says "нет".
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
  // The report counts documents, not register rows: b_new.xml has two rows above and is still
  // counted once under its kind.
  EXPECT_NE(report.find("Документы по видам:\n"
                        "- Кадастровая выписка о земельном участке: 1\n"
                        "- Выписка из ЕГРН об объекте недвижимости (земельный участок): 1\n"
                        "- не определён: 1\n"),
            std::string::npos)
      << report;
}

// A document inside an archive inside another archive is named by its whole way down, with the
// archives written as though they were folders. The name of its copy uses only the last part,
// report-a.xml.
TEST(DocumentsRegisterTest, NamesAnArchivesMemberByItsPlaceAndItsSignature) {
  TempDir dir;
  const fs::path packed = path_from_utf8(MORWICK_ARCHIVE_FIXTURES) / "run" / "packed";
  const RunOutcome outcome = run_over(packed, dir.path() / "results");
  ASSERT_EQ(outcome.kind, RunOutcome::Kind::done) << outcome.text;
  const std::vector<std::string> rows = register_rows(dir.path() / "results");
  // Stops the test here if the register has no document row, since rows[1] is read below.
  ASSERT_GE(rows.size(), 2u);
  const std::string member =
      path_to_utf8(path_from_utf8("d1") / "Response-80000001.zip" / "report-a.zip" / "report-a.xml");
  // The tests' signer signed the member when the test archives were made: that day's date.
  const std::string signed_row = "21:01:0000001:1 | " + member +
                                 " | Выписка из ЕГРН об объекте недвижимости (земельный участок) |  |  |  | "
                                 "21_01_0000001_1_report-a.xml | действительна | Управление Росреестра | ";
  EXPECT_TRUE(rows[1].starts_with(signed_row)) << rows[1];
  // The day itself depends on when the fixtures were made, so only its width is checked: ten
  // characters must follow the prefix, and nothing else.
  EXPECT_EQ(rows[1].size(), signed_row.size() + std::string_view("2027-01-03").size()) << rows[1];
}

// Each document's row as "{place} | {Подпись} | {Подписал} | {whether «Дата подписи» is a date}", by place.
std::map<std::string, std::string> signature_cells(const std::vector<std::string>& rows) {
  // Keyed by place, so a document holding several numbers keeps only the cells of its last row.
  // Tests that need a row per number compare register_rows instead.
  std::map<std::string, std::string> cells;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    std::vector<std::string> cell;
    for (std::size_t from = 0;;) {
      // Splits at each separator. In "x |  | " the search starts again right behind the bar it
      // found, so the two empty cells come out as empty strings and the count of cells stays
      // right.
      const std::size_t bar = rows[i].find(" | ", from);
      cell.push_back(rows[i].substr(from, bar == std::string::npos ? std::string::npos : bar - from));
      if (bar == std::string::npos) break;
      from = bar + 3;
    }
    EXPECT_EQ(cell.size(), 10u) << rows[i];
    // The row has been reported as a failure by now; passing over it keeps cell[7] to cell[9] from
    // being read beyond the end.
    if (cell.size() != 10u) continue;
    const bool dated = std::regex_match(cell[9], std::regex("20[0-9]{2}-[01][0-9]-[0-3][0-9]"));
    // The signing day becomes the word "dated", so expectations do not depend on it. An empty one
    // adds nothing: an unsigned document gives "нет | ". Text that is not a date is appended as it
    // stands, so that a failed comparison shows it.
    cells[cell[1]] = cell[7] + " | " + cell[8] + (dated ? " | dated" : cell[9].empty() ? "" : " | " + cell[9]);
  }
  return cells;
}

// The signatures of tests/signatures/data beside documents in deliveries, in an archive read
// after the listing, and in files: the register, the message and the report tell each outcome.
TEST(DocumentsRegisterTest, TellsWhatCheckingEachSignatureGave) {
  TempDir dir;
  const fs::path signed_folder = path_from_utf8(MORWICK_ARCHIVE_FIXTURES) / "signed";
  const RunOutcome outcome = run_over(signed_folder, dir.path() / "results");
  ASSERT_EQ(outcome.kind, RunOutcome::Kind::done) << outcome.text;
  // The first character is the delivery's number and the name starts at the third: "4 changed"
  // gives Response-4.zip, then report-changed.zip, then report-changed.xml. A number of two digits
  // would be cut wrongly.
  const auto delivered = [](const std::string& name) {
    return path_to_utf8(path_from_utf8("Response-" + name.substr(0, 1) + ".zip") /
                        path_from_utf8("report-" + name.substr(2) + ".zip") /
                        path_from_utf8("report-" + name.substr(2) + ".xml"));
  };
  const auto in_many = [](int i) {
    return path_to_utf8(path_from_utf8("many.zip") / path_from_utf8("many-" + std::to_string(i) + ".xml"));
  };
  // One entry per document, compared as a whole map, so a document missing from the register fails
  // the test just as an unexpected one does.
  const std::map<std::string, std::string> expected = {
      {delivered("1 gost2012"), "действительна | Управление Росреестра | dated"},
      {delivered("2 gost2001"), "действительна | Филиал ФГБУ «ФКП Росреестра» | dated"},
      {delivered("3 gost2012-512"), "действительна | Тестовый подписант gost2012_512 | dated"},
      {delivered("4 changed"), "не соответствует документу | Управление Росреестра | dated"},
      {delivered("5 others"), "не соответствует документу | Управление Росреестра | dated"},
      {delivered("6 damaged"), "не читается | "},
      {delivered("7 empty"), "не читается | "},
      {delivered("8 not-a-signature"), "не читается | "},
      // The worst of its two: another document's, beside its own.
      {delivered("9 two"), "не соответствует документу | Управление Росреестра | dated"},
      {in_many(1), "действительна | Управление Росреестра | dated"},
      {in_many(2), "действительна | Управление Росреестра | dated"},
      {in_many(3), "не соответствует документу | Управление Росреестра | dated"},
      {in_many(4), "действительна | Управление Росреестра | dated"},
      {in_many(5), "действительна | Управление Росреестра | dated"},
      // Signed without signed attributes: no signing time.
      {path_to_utf8(path_from_utf8("files") / "plan.xml"), "действительна | Управление Росреестра"},
      {path_to_utf8(path_from_utf8("files") / "unsigned.xml"), "нет | "},
      {path_to_utf8(path_from_utf8("files") / "oversized.xml"), "не читается | "},
  };
  EXPECT_EQ(signature_cells(register_rows(dir.path() / "results")), expected);

  // The message counts signatures, not documents. Eight documents above are valid, and the ninth
  // valid signature is the own one of "9 two", whose row shows only the worse of its two.
  const std::string message = compose_results_text(outcome.summary);
  EXPECT_NE(message.find("\n🔏 Подписи: 9 действительны\n"), std::string::npos) << message;
  // Four signatures that do not match and four that cannot be read are told together here as 8.
  // The report below lists the same eight and gives each its own verdict.
  EXPECT_NE(
      message.find("\n⚠️ Подпись не соответствует документу: 8 (подробно в "
                   "отчете)\n"),
      std::string::npos)
      << message;

  // A signature that does not match is copied beside its document all the same.
  const fs::path copies = dir.path() / "results" / "all_xml_files";
  EXPECT_TRUE(fs::exists(copies / "21_04_0501002_39_report-changed.xml.sig"));

  const std::string report = testing::written_report(dir.path() / "results");
  const std::string at = path_to_utf8(signed_folder);
  // The report names a source by its full path, so each place is put below the fixture folder
  // before it is looked for.
  const auto line = [&at](const std::string& place) {
    return path_to_utf8(path_from_utf8(at) / path_from_utf8(place));
  };
  std::string listed = "Документы, подпись которых не подтвердила документ (подпись скопирована рядом с ним):\n";
  for (const auto& [document, signature, verdict] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {delivered("4 changed"), ".xml.sig", "не соответствует документу"},
           {delivered("5 others"), ".xml.sig", "не соответствует документу"},
           {delivered("6 damaged"), ".xml.sig", "не читается"},
           {delivered("7 empty"), ".xml.sig", "не читается"},
           {delivered("8 not-a-signature"), ".xml.sig", "не читается"},
           {delivered("9 two"), ".xml.sig", "не соответствует документу"},
           {in_many(3), ".xml.sig", "не соответствует документу"},
           {path_to_utf8(path_from_utf8("files") / "oversized.xml"), ".xml.sig", "не читается"},
       }) {
    // The document's name already ends in .xml, so the first four characters of ".xml.sig" are
    // dropped: report-changed.xml becomes report-changed.xml.sig.
    listed += "- " + line(document) + "\n  • " + line(document + signature.substr(4)) + ": " + verdict + "\n";
  }
  // Looked for as one piece, so the order of the entries counts and nothing may stand between
  // them. For "9 two" only the signature that failed is listed, not the valid one beside it.
  EXPECT_NE(report.find(listed), std::string::npos) << report;
  EXPECT_NE(report.find("- Подписей действительны: 9\n- Подписей не подтвердили документ: 8\n"), std::string::npos)
      << report;
}

// A re-run leaves a register it would write alike: a signature that checks out otherwise than
// before is a change, and the register is written again.
TEST(DocumentsRegisterTest, ARerunWritesTheRegisterAgainWhenASignatureChecksOutOtherwise) {
  TempDir dir;
  const fs::path fixtures = fs::path(MORWICK_TESTS_DIR) / "signatures" / "data";
  dir.write("in/document.xml", testing::read_file(fixtures / "document.xml"));
  dir.write("in/document.xml.sig", testing::read_file(fixtures / "document.gost2012_256.sig"));
  ASSERT_EQ(run_over(dir.path() / "in", dir.path() / "results").kind, RunOutcome::Kind::done);
  ASSERT_EQ(register_rows(dir.path() / "results").size(), 2u);
  EXPECT_EQ(signature_cells(register_rows(dir.path() / "results")).at("document.xml"),
            "действительна | Управление Росреестра | dated");

  // Only the signature's bytes change. The document, its number and its copy's name stay as they
  // were, so the register's rows differ in the signature cells alone, and that has to be enough to
  // have it written again.
  dir.write("in/document.xml.sig", testing::read_file(fixtures / "other.gost2012_256.sig"));
  ASSERT_EQ(run_over(dir.path() / "in", dir.path() / "results").kind, RunOutcome::Kind::done);
  EXPECT_EQ(signature_cells(register_rows(dir.path() / "results")).at("document.xml"),
            "не соответствует документу | Управление Росреестра | dated");
}

TEST(DocumentsRegisterTest, ARegisterThatCannotBeWrittenIsNamedAmongTheFailedWrites) {
  TempDir dir;
  testing::write_input_tree(dir);
  // A folder under the register's own name keeps a file from being put there, while the copies and
  // the report can still be written.
  fs::create_directories(dir.path() / "results" / "documents_register.xlsx");
  const RunOutcome outcome = run_over(dir.path() / "in", dir.path() / "results");
  ASSERT_EQ(outcome.kind, RunOutcome::Kind::done) << outcome.text;
  const RunFindings& findings = outcome.summary.findings;
  EXPECT_FALSE(findings.register_written);
  // Exactly one entry: failing to write the register must neither end the run nor drag other
  // writes along with it.
  ASSERT_EQ(findings.failed_writes.size(), 1u);
  EXPECT_EQ(findings.failed_writes.front().path, path_to_utf8(dir.path() / "results" / "documents_register.xlsx"));
  EXPECT_EQ(outcome.summary.failed_files, 1u);
  // The report is written in the same run and describes what was made, so it must not offer a
  // register that is not there.
  EXPECT_EQ(testing::written_report(dir.path() / "results").find("documents_register.xlsx - реестр"),
            std::string::npos);
}

// A run leaves the register of an earlier run that holds its very rows; it writes it again
// when the rows differ, or when the file is no longer the one written.
TEST(DocumentsRegisterTest, IsWrittenAgainWhenItsRowsOrTheFileChanged) {
  TempDir dir;
  const fs::path results = dir.path() / "results";
  dir.write("in/a.xml", testing::extract_holding({kNumber37}));
  ASSERT_EQ(run_over(dir.path() / "in", results).kind, RunOutcome::Kind::done);
  ASSERT_EQ(register_rows(results).size(), 2u);

  // A second document adds a row, so the rows of the earlier register no longer agree and it must
  // be replaced.
  dir.write("in/b.xml", testing::extract_holding({kNumber4}));
  ASSERT_EQ(run_over(dir.path() / "in", results).kind, RunOutcome::Kind::done);
  const std::vector<std::string> rows = register_rows(results);
  ASSERT_EQ(rows.size(), 3u);
  // The number is the first cell, so the text before the first blank is the number alone.
  EXPECT_EQ(rows[1].substr(0, rows[1].find(' ')), kNumber37);
  EXPECT_EQ(rows[2].substr(0, rows[2].find(' ')), kNumber4);

  const fs::path register_path = results / "documents_register.xlsx";
  // The input is the same as in the run before, so the rows would be alike. Only a look at the
  // file itself can tell that it is no longer the register that was written.
  dir.write("results/documents_register.xlsx", "saved over by another program");
  ASSERT_EQ(run_over(dir.path() / "in", results).kind, RunOutcome::Kind::done);
  EXPECT_EQ(register_rows(results), rows);
  // With the file gone there is nothing to keep, however alike the rows are, so the next run has
  // to make it anew.
  fs::remove(register_path);
  ASSERT_EQ(run_over(dir.path() / "in", results).kind, RunOutcome::Kind::done);
  EXPECT_EQ(register_rows(results), rows);
}

}  // namespace
}  // namespace morwick
