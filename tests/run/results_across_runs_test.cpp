// Runs into a results folder that earlier runs wrote into: names stay with their documents,
// a copy never lands beside another document's signature, and what earlier runs left is told.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "copies/copy_record.hpp"
#include "list_workbook.hpp"
#include "no_progress.hpp"
#include "number_list/excel_processor.hpp"
#include "platform/diagnostics.hpp"
#include "platform/file_identity.hpp"
#include "platform/utf8_path.hpp"
#include "run/processing_run.hpp"
#include "run/report_writer.hpp"
#include "support/file_checks.hpp"
#include "support/registry_documents.hpp"
#include "support/run_fixture.hpp"
#include "support/scratch_mount.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace morwick {
namespace {

using testing::kNumber37;
using testing::kNumber4;
using testing::names_in;
using testing::NoProgress;
using testing::read_file;
using testing::TempDir;

// Keeps the input, the list and the results of one test under a single temporary folder. Repeated
// calls of run() therefore meet what the earlier calls left in the results, and each test starts
// with a folder of its own.
class ResultsAcrossRunsTest : public ::testing::Test {
 protected:
  RunSummary run(bool with_list = false) {
    NoProgress observer;
    DiagnosticCapture quiet;
    // An empty path means a run without a list.
    const std::string list = with_list ? path_to_utf8(dir.path() / "list.xlsx") : "";
    const RunOutcome outcome = carry_out_run({dir.text("in"), list, results()}, observer);
    // An ASSERT macro returns without a value and cannot be used in a function that returns one.
    // The check therefore does not stop the test, and the summary is returned even after a failed
    // run.
    EXPECT_EQ(outcome.kind, RunOutcome::Kind::done) << outcome.text;
    return outcome.summary;
  }
  fs::path results() const { return dir.path() / "results"; }
  fs::path all() const { return results() / "all_xml_files"; }
  fs::path matching() const { return results() / "matching_cadastral_files"; }
  // Joins the parts as a path instead of writing a slash into the text, so that the expected names
  // do not assume one separator.
  static std::string in(const char* folder, const char* name) {
    return path_to_utf8(path_from_utf8(folder) / path_from_utf8(name));
  }

  // A signed document in sub1; then an unsigned one of the same name and number in sub0,
  // which the walk meets first.
  void write_signed_then_add_unsigned(bool with_list) {
    dir.write("in/sub1/a.xml", testing::extract_holding({kNumber37}));
    dir.write("in/sub1/a.xml.sig", "signature of sub1/a.xml");
    if (with_list) testing::write_list_workbook(dir.path() / "list.xlsx", {kNumber37});
    // The first run gives sub1/a.xml the plain copy name, puts its signature beside it and writes
    // the record that later runs read.
    run(with_list);
    // The second number makes the content differ from sub1/a.xml, so that a test can tell from the
    // bytes whose copy it sees. This document gets no signature.
    dir.write("in/sub0/a.xml", testing::extract_holding({kNumber37, "21:04:0501002:38"}));
  }

  TempDir dir;
};

TEST_F(ResultsAcrossRunsTest, ANewDocumentNeverTakesTheNameAndSignatureOfAnEarlierOne) {
  write_signed_then_add_unsigned(false);
  const RunSummary second = run();

  // For number 37 the plain name belongs to sub1/a.xml, so the copy of sub0/a.xml becomes "(2)",
  // although the walk meets it first. For number 38 no name is taken, and its copy needs no
  // suffix.
  EXPECT_EQ(names_in(all()), (std::vector<std::string>{"21_04_0501002_37_a (2).xml", "21_04_0501002_37_a.xml",
                                                       "21_04_0501002_37_a.xml.sig", "21_04_0501002_38_a.xml"}));
  // The names alone would not show a swap, so the bytes of each copy are compared with those of
  // its own source.
  EXPECT_EQ(read_file(all() / "21_04_0501002_37_a.xml"), read_file(dir.path() / "in/sub1/a.xml"));
  EXPECT_EQ(read_file(all() / "21_04_0501002_37_a.xml.sig"), "signature of sub1/a.xml");
  EXPECT_EQ(read_file(all() / "21_04_0501002_37_a (2).xml"), read_file(dir.path() / "in/sub0/a.xml"));
  // sub1/a.xml is still in the input, so its copies belong to this run too and are not leftovers.
  EXPECT_TRUE(second.findings.earlier_copies.empty());
  EXPECT_FALSE(second.findings.copy_record_problem.has_value());
}

// The folder for listed numbers takes the number's first document only. Once sub0/a.xml comes
// first, the copy of sub1/a.xml there is no longer made by the run and turns into a leftover, but
// it stays together with its signature.
TEST_F(ResultsAcrossRunsTest, AListedNumbersCopyFromAnotherDocumentLeavesTheEarlierPairWhole) {
  write_signed_then_add_unsigned(true);
  const RunSummary second = run(true);

  // sub0/a.xml is now the number's first document: its copy takes a name of its own.
  EXPECT_EQ(names_in(matching()), (std::vector<std::string>{"21_04_0501002_37_a (2).xml", "21_04_0501002_37_a.xml",
                                                            "21_04_0501002_37_a.xml.sig"}));
  EXPECT_EQ(read_file(matching() / "21_04_0501002_37_a (2).xml"), read_file(dir.path() / "in/sub0/a.xml"));
  EXPECT_EQ(read_file(matching() / "21_04_0501002_37_a.xml.sig"), "signature of sub1/a.xml");
  // The copy and its signature are told as two entries, the second naming both the copy it belongs
  // to and the document. The copies in all_xml_files are not among them, since both documents
  // still supply copies there.
  EXPECT_EQ(second.findings.earlier_copies,
            (std::vector<NamedFailure>{
                {in("matching_cadastral_files", "21_04_0501002_37_a.xml"), "копия документа " + in("sub1", "a.xml")},
                {in("matching_cadastral_files", "21_04_0501002_37_a.xml.sig"),
                 "подпись к копии 21_04_0501002_37_a.xml документа " + in("sub1", "a.xml")}}));
  const std::string report = testing::written_report(results());
  EXPECT_NE(report.find("Файлы, оставшиеся от прежних обработок (не удалены):\n- " +
                        in("matching_cadastral_files", "21_04_0501002_37_a.xml") + ": копия документа " +
                        in("sub1", "a.xml") + "\n"),
            std::string::npos)
      << report;
}

TEST_F(ResultsAcrossRunsTest, WithoutTheRecordNoCopyLandsBesideAnotherDocumentsSignature) {
  write_signed_then_add_unsigned(false);
  fs::remove(results() / path_from_utf8(kCopyRecordName));
  const RunSummary second = run();

  // No record says whose the earlier copy is: the signature beside it keeps sub0/a.xml away.
  EXPECT_EQ(read_file(all() / "21_04_0501002_37_a.xml"), read_file(dir.path() / "in/sub1/a.xml"));
  EXPECT_EQ(read_file(all() / "21_04_0501002_37_a.xml.sig"), "signature of sub1/a.xml");
  EXPECT_EQ(read_file(all() / "21_04_0501002_37_a (2).xml"), read_file(dir.path() / "in/sub0/a.xml"));
  // sub0/a.xml has no signature, so none may appear beside its copy; one here would have come from
  // the other document.
  EXPECT_FALSE(fs::exists(all() / "21_04_0501002_37_a (2).xml.sig"));
  // A lost record is told to the user and does not stop the run.
  EXPECT_EQ(second.findings.copy_record_problem, "Записи о копиях прежних обработок нет");
  // The run wrote the record anew: the next one knows every copy again.
  const RunSummary third = run();
  // Had the second run not saved what it chose, the third would report the missing record again.
  EXPECT_FALSE(third.findings.copy_record_problem.has_value());
  EXPECT_TRUE(third.findings.earlier_copies.empty());
}

TEST_F(ResultsAcrossRunsTest, ADamagedRecordIsToldAndNoSignatureIsMispaired) {
  write_signed_then_add_unsigned(false);
  // Replaces the record with one cut off in the middle of its second line, as an interrupted write
  // might leave it.
  dir.write("results/" + std::string(kCopyRecordName), "morwick copies 1\nall_xml_fi");
  const RunSummary second = run();
  // A record that cannot be read is described in other words than a missing one, but names are
  // chosen with the same care: sub0/a.xml still has to avoid the signed name.
  EXPECT_EQ(second.findings.copy_record_problem, "Запись о копиях прежних обработок повреждена");
  EXPECT_EQ(read_file(all() / "21_04_0501002_37_a (2).xml"), read_file(dir.path() / "in/sub0/a.xml"));
  EXPECT_EQ(read_file(all() / "21_04_0501002_37_a.xml.sig"), "signature of sub1/a.xml");
}

TEST_F(ResultsAcrossRunsTest, CopiesOfARemovedDocumentAreToldNeverDeleted) {
  testing::write_input_tree(dir);
  run();
  fs::remove(dir.path() / "in/b.xml");
  const RunSummary second = run();
  EXPECT_TRUE(fs::exists(all() / "21_04_0501002_4_b.xml"));
  // Exactly one entry: the documents still in the input have their copies renewed or kept, and
  // only that of b.xml has lost its source.
  EXPECT_EQ(second.findings.earlier_copies,
            (std::vector<NamedFailure>{{in("all_xml_files", "21_04_0501002_4_b.xml"), "копия документа b.xml"}}));
  // A fresh results folder has nothing to tell.
  EXPECT_FALSE(second.findings.copy_record_problem.has_value());
}

TEST_F(ResultsAcrossRunsTest, AnUnchangedRerunKeepsEveryName) {
  testing::write_input_tree(dir);
  run();
  const std::vector<std::string> first_names = names_in(all());
  const std::string first_record = read_file(results() / path_from_utf8(kCopyRecordName));
  const RunSummary second = run();
  EXPECT_EQ(names_in(all()), first_names);
  // Comparing with the fixed list as well keeps two equally wrong runs from passing.
  EXPECT_EQ(first_names, testing::all_copy_names());
  // The record must come out byte for byte the same, so its content may depend on nothing that
  // changes from run to run, such as a time.
  EXPECT_EQ(read_file(results() / path_from_utf8(kCopyRecordName)), first_record);
  EXPECT_TRUE(second.findings.earlier_copies.empty());
}

// The file a path names now, for telling a copy left as it was from one written anew.
FileIdentity identity_of(const fs::path& path) { return file_identity(path).value_or(FileIdentity{}); }

std::optional<FileFacts> file_facts_of(const fs::path& path) {
  std::error_code ec;
  return file_facts(path, ec);
}

// Comparing contents could not show this, since a copy written anew holds the same bytes. The test
// therefore notes which file each path names before the second run and expects the same file after
// it, for a document's copy, its signature and a listed number's copy.
TEST_F(ResultsAcrossRunsTest, ARerunLeavesCopiesThatHoldTheirSourcesBytesAsTheyAre) {
  testing::write_input_tree(dir);
  dir.write("in/b.xml.sig", "signature of b.xml");
  testing::write_list_workbook(dir.path() / "list.xlsx", {kNumber4});
  run(true);
  const FileIdentity kept = identity_of(all() / "21_04_0501002_4_b.xml");
  const FileIdentity kept_signature = identity_of(all() / "21_04_0501002_4_b.xml.sig");
  const FileIdentity kept_matching = identity_of(matching() / "21_04_0501002_4_b.xml");

  const RunSummary second = run(true);
  EXPECT_EQ(identity_of(all() / "21_04_0501002_4_b.xml"), kept);
  EXPECT_EQ(identity_of(all() / "21_04_0501002_4_b.xml.sig"), kept_signature);
  EXPECT_EQ(identity_of(matching() / "21_04_0501002_4_b.xml"), kept_matching);
  // Left as they were, they still count as this run's copies.
  EXPECT_EQ(second.total_moved, testing::all_copy_names().size());
  EXPECT_EQ(second.matching_files_count, 1u);
  EXPECT_TRUE(second.findings.earlier_copies.empty());
}

TEST_F(ResultsAcrossRunsTest, ACopyIsWrittenAgainWhenItsSourceOrTheCopyChanged) {
  testing::write_input_tree(dir);
  dir.write("in/b.xml.sig", "signature of b.xml");
  run();
  // b.xml's signature changed; sub/a.xml's copy was replaced by another program.
  dir.write("in/b.xml.sig", "a new signature of b.xml");
  // Removed first, so that the edited text goes into a new file standing in the copy's place.
  fs::remove(all() / "21_04_0501002_37_a.xml");
  dir.write("results/all_xml_files/21_04_0501002_37_a.xml", "edited by hand");
  run();
  EXPECT_EQ(read_file(all() / "21_04_0501002_4_b.xml.sig"), "a new signature of b.xml");
  // sub/a.xml itself did not change. Looking for changes in the sources alone would miss this, so
  // the copy on disk has to be compared too, and the edited text gives way to the source's.
  EXPECT_EQ(read_file(all() / "21_04_0501002_37_a.xml"), read_file(dir.path() / "in/sub/a.xml"));
}

// A second run with nothing changed writes nothing: it fits where another copy of its largest
// document would not.
TEST_F(ResultsAcrossRunsTest, AnUnchangedRerunFitsOnADiskWithoutRoomForAnotherCopy) {
  std::string why_not;
  const std::unique_ptr<testing::ScratchMount> disk =
      testing::ScratchMount::try_mount(testing::ScratchMount::Kind::tmpfs, 512, dir.path(), why_not);
  // Where no such disk can be mounted the test is skipped with the reason, not failed.
  if (!disk) GTEST_SKIP() << why_not;
  // The filler brings the document to a little over 300 KiB, so an old copy and a new one side by
  // side would take over 600 KiB, more than the small disk holds.
  dir.write("in/big.xml", "<root><cad_number>" + std::string(kNumber37) + "</cad_number><!--" +
                              std::string(300 * 1024, 'x') + "--></root>\n");
  NoProgress observer;
  DiagnosticCapture quiet;
  // Round 0 writes the copy; round 1 is the real check, as it finds the disk already holding it.
  for (int round = 0; round < 2; ++round) {
    const RunOutcome outcome = carry_out_run({dir.text("in"), "", disk->path()}, observer);
    ASSERT_EQ(outcome.kind, RunOutcome::Kind::done) << "run " << round << ": " << outcome.text;
    // Both rounds expect the same summary: a copy left in place counts as moved, and no file
    // counts as failed.
    EXPECT_EQ(outcome.summary.failed_files, 0u) << "run " << round;
    EXPECT_EQ(outcome.summary.total_moved, 1u) << "run " << round;
  }
}

// The register and the record of the copies take long to write on large folders: a run that
// would write them again as they are leaves them, and writes them whenever that is not so.
TEST_F(ResultsAcrossRunsTest, AnUnchangedRerunLeavesTheRegisterAndTheRecordAsTheyAre) {
  testing::write_input_tree(dir);
  run();
  const fs::path register_path = results() / "documents_register.xlsx";
  const fs::path record_path = results() / path_from_utf8(kCopyRecordName);
  const std::optional<FileFacts> register_before = file_facts_of(register_path);
  const std::optional<FileFacts> record_before = file_facts_of(record_path);
  ASSERT_TRUE(register_before && record_before);

  const RunSummary second = run();
  EXPECT_TRUE(second.findings.register_written);
  EXPECT_TRUE(second.findings.failed_writes.empty());
  EXPECT_TRUE(same_file_state(*file_facts_of(register_path), *register_before));
  EXPECT_TRUE(same_file_state(*file_facts_of(record_path), *record_before));
}

// The report too: it is written again when the run would tell something else, or when the file
// was changed since.
TEST_F(ResultsAcrossRunsTest, TheReportIsWrittenAgainOnlyWhenItWouldChange) {
  testing::write_input_tree(dir);
  run();
  const fs::path report = results() / path_from_utf8(kReportFileName);
  const std::optional<FileFacts> first = file_facts_of(report);
  const std::string first_text = read_file(report);
  ASSERT_TRUE(first);

  run();
  EXPECT_TRUE(same_file_state(*file_facts_of(report), *first));

  dir.write("results/processing_report.txt", "edited by hand");
  run();
  EXPECT_EQ(read_file(report), first_text);

  dir.write("in/added.xml", testing::extract_holding({"77:01:0001001:1"}));
  run();
  EXPECT_NE(read_file(report).find("- 77:01:0001001:1"), std::string::npos);
}

// The updated workbook too, as long as the list, the copies it opens and the file itself are as
// they were: a changed list or a workbook saved over by another program is written again.
TEST_F(ResultsAcrossRunsTest, TheUpdatedWorkbookIsWrittenAgainOnlyWhenItWouldChange) {
  testing::write_input_tree(dir);
  testing::write_list_workbook(dir.path() / "list.xlsx", {kNumber4});
  run(true);
  const fs::path workbook = results() / "updated_cadastral_list.xlsx";
  const std::optional<FileFacts> first = file_facts_of(workbook);
  ASSERT_TRUE(first);

  const RunSummary unchanged = run(true);
  EXPECT_TRUE(unchanged.excel_updated);
  EXPECT_TRUE(same_file_state(*file_facts_of(workbook), *first));

  const auto listed_in_workbook = [&] {
    ExcelProcessor updated(path_to_utf8(workbook));
    updated.load_excel_file();
    return updated.get_cadastral_numbers();
  };
  dir.write("results/updated_cadastral_list.xlsx", "saved over by another program");
  EXPECT_TRUE(run(true).excel_updated);
  EXPECT_EQ(listed_in_workbook(), (NumberSet{kNumber4}));

  testing::write_list_workbook(dir.path() / "list.xlsx", {kNumber4, kNumber37});
  EXPECT_TRUE(run(true).excel_updated);
  EXPECT_EQ(listed_in_workbook(), (NumberSet{kNumber4, kNumber37}));
}

// A copy written again on a re-run is a link to the copy of the same document left as it was,
// where the folder takes links: its bytes are stored once, as in the first run.
TEST_F(ResultsAcrossRunsTest, ACopyWrittenAgainLinksToTheCopyLeftAsItWas) {
  dir.write("in/a.xml", testing::extract_holding({kNumber37}));
  testing::write_list_workbook(dir.path() / "list.xlsx", {kNumber37});
  run(true);
  const fs::path all_copy = all() / "21_04_0501002_37_a.xml";
  const fs::path listed_copy = matching() / "21_04_0501002_37_a.xml";
  if (testing::link_count(listed_copy) != 2u) GTEST_SKIP() << "the folder takes no links";
  fs::remove(all_copy);

  const RunSummary second = run(true);
  EXPECT_TRUE(second.findings.failed_writes.empty());
  EXPECT_EQ(read_file(all_copy), read_file(dir.path() / "in/a.xml"));
  EXPECT_TRUE(fs::equivalent(all_copy, listed_copy));
}

}  // namespace
}  // namespace morwick
