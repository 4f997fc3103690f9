/*
 * Runs a FileSeeker over small folder trees and checks construction, listing, processing and
 * statistics, with the diagnostic lines compared word for word. A test follows the seeker's own
 * order: construct, find_xml_files to list, process_files to read the numbers, and where copies
 * matter move_files_to_temp. Where a DiagnosticCapture is created between these steps decides
 * which lines it holds. The parallel test compares runs on four threads with a run on one, since
 * the results must not depend on the thread count.
 */
#include "seeker/file_seeker.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <set>
#include <thread>

#include "platform/diagnostics.hpp"
#include "platform/utf8_path.hpp"
#include "support/case_name.hpp"
#include "support/registry_documents.hpp"
#include "support/temp_dir.hpp"
#include "support/unprivileged.hpp"
#include "support/windows_skip.hpp"

namespace fs = std::filesystem;

namespace morwick {
namespace {

using testing::extract_holding;
using testing::TempDir;

constexpr const char* N = "21:04:0501002:37";
constexpr const char* N38 = "21:04:0501002:38";

// Points the system's temporary directory somewhere else while it lives (TMPDIR on POSIX,
// TMP, which GetTempPathW reads first, on Windows).
class TemporaryDirectoryOverride {
 public:
  // Remembers the current value before replacing it, so that the destructor can put it back.
  explicit TemporaryDirectoryOverride(const fs::path& directory) {
#ifdef _WIN32
    std::wstring previous(32768, L'\0');
    const DWORD length = GetEnvironmentVariableW(L"TMP", previous.data(), static_cast<DWORD>(previous.size()));
    // The call returns the length without the terminator, 0 when the variable is missing, or the
    // needed size when the buffer is too small. Only a length within the buffer is a usable value.
    if (length > 0 && length < previous.size()) previous_ = previous.substr(0, length);
    SetEnvironmentVariableW(L"TMP", directory.c_str());
#else
    // Copied into a string at once, because the pointer from getenv may stop being valid after
    // setenv.
    if (const char* previous = std::getenv("TMPDIR")) previous_ = previous;
    ::setenv("TMPDIR", directory.c_str(), 1);
#endif
  }
  // Restores the variable for the tests that run later in the same process, also when an assertion
  // returns early.
  ~TemporaryDirectoryOverride() {
#ifdef _WIN32
    // A null value deletes the variable, which differs from setting it to an empty string.
    SetEnvironmentVariableW(L"TMP", previous_ ? previous_->c_str() : nullptr);
#else
    if (previous_) {
      ::setenv("TMPDIR", previous_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
#endif
  }

 private:
  // Holds wide characters on Windows and narrow ones on POSIX, matching the calls used there.
  // Without a value the variable was not set, and the destructor removes it.
  std::optional<fs::path::string_type> previous_;
};

TEST(FileSeekerConstruction, WithoutTargetFolderMakesANewTolvaneFolder) {
  TempDir dir;
  const fs::path temporary = dir.make_dir("tmp");
  // Must exist before the seekers are built, because the constructor makes its folder at once.
  // Declared after dir, it is undone before dir is destroyed.
  const TemporaryDirectoryOverride override_temporary(temporary);

  // The base folder need not exist to build a seeker; it is looked at by find_xml_files.
  const FileSeeker first("anything");
  const FileSeeker second("anything");

  for (const FileSeeker* seeker : {&first, &second}) {
    EXPECT_TRUE(fs::is_directory(seeker->temp_directory()));
    EXPECT_EQ(seeker->temp_directory().parent_path(), temporary);
    EXPECT_TRUE(path_to_utf8(seeker->temp_directory().filename()).starts_with("tolvane_"));
  }
  // Two seekers with the same argument must not share a folder, or their copies would mix.
  EXPECT_NE(first.temp_directory(), second.temp_directory());
}

TEST(FileSeekerConstruction, CreatesTheGivenTargetFolderWithItsParents) {
  TempDir dir;
  const FileSeeker seeker(dir.text("xml"), dir.text("results/all_xml_files"));
  EXPECT_TRUE(fs::is_directory(dir.path() / "results" / "all_xml_files"));
  EXPECT_EQ(seeker.base_directory(), dir.path() / "xml");

  // An existing folder is fine.
  EXPECT_NO_THROW(FileSeeker(dir.text("xml"), dir.text("results/all_xml_files")));
}

TEST(FileSeekerConstruction, TargetThatIsAFileFailsToTheCaller) {
  TempDir dir;
  dir.write("occupied", "a file");
  EXPECT_THROW(FileSeeker(dir.text("xml"), dir.text("occupied")), fs::filesystem_error);
  // A file as a parent folder fails in the same way as a file as the target itself.
  EXPECT_THROW(FileSeeker(dir.text("xml"), dir.text("occupied/below")), fs::filesystem_error);
}

TEST(FileSeekerConstruction, SeekerWithoutTargetFolderCreatesNothingAndCannotCopy) {
  TempDir dir;
  dir.write("xml/a.xml", extract_holding({N}));
  const fs::path temporary = dir.make_dir("tmp");
  // Redirected so that a folder made by mistake would show up in a place the test can check for
  // emptiness.
  const TemporaryDirectoryOverride override_temporary(temporary);

  FileSeeker seeker = FileSeeker::without_target_folder(dir.text("xml"));
  seeker.find_xml_files();
  seeker.process_files();

  EXPECT_TRUE(seeker.temp_directory().empty());
  EXPECT_TRUE(fs::is_empty(temporary));
  EXPECT_EQ(seeker.cadastral_records().size(), 1u);
  // Listing and reading work without a target; copying is the step that needs one, and it throws
  // instead of choosing a folder.
  EXPECT_THROW(seeker.move_files_to_temp({N}), std::logic_error);
}

class FileSeekerTest : public ::testing::Test {
 protected:
  // Building the seeker already creates the "out" folder beside the base, so the walk over "xml"
  // does not meet it.
  FileSeeker make_seeker(std::string_view base = "xml") { return FileSeeker(dir_.text(base), dir_.text("out")); }
  fs::path out() const { return dir_.path() / "out"; }

  TempDir dir_;
};

TEST_F(FileSeekerTest, MissingBaseWritesItsLineAndKeepsTheEarlierList) {
  dir_.write("xml/a.xml", extract_holding({N}));
  FileSeeker seeker = make_seeker();
  seeker.find_xml_files();
  fs::remove_all(dir_.path() / "xml");

  DiagnosticCapture capture;
  // The returned list is empty while xml_files() still holds the earlier file, so the return value
  // is not always the stored list.
  EXPECT_TRUE(seeker.find_xml_files().empty());

  EXPECT_EQ(capture.lines(), (std::vector<std::string>{"Директория " + dir_.text("xml") + " не существует"}));
  EXPECT_EQ(seeker.xml_files().size(), 1u);
}

TEST_F(FileSeekerTest, BaseWithoutXmlFilesOrThatIsAFileGivesCountZero) {
  dir_.write("xml/readme.txt", "no XML here");
  dir_.write("file.xml", extract_holding({N}));

  // A base that is itself an XML file is not read as a one-file list: the walk takes only what
  // lies inside a folder.
  for (const char* base : {"xml", "file.xml"}) {
    FileSeeker seeker = make_seeker(base);
    DiagnosticCapture capture;
    EXPECT_TRUE(seeker.find_xml_files().empty()) << base;
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"Найдено XML файлов: 0"})) << base;
  }
}

TEST_F(FileSeekerTest, FindListsFilesInWalkOrderAndWritesTheCount) {
  // The extension matches in any letter case, but it must be the last one, so "x.xml.bak" is left
  // out. The folder "d.xml" has the right name and is still not a file.
  dir_.write("xml/A.XML", extract_holding({N}));
  dir_.write("xml/sub/b.Xml", extract_holding({N}));
  dir_.write("xml/x.xml.bak", extract_holding({N}));
  dir_.make_dir("xml/d.xml");
  FileSeeker seeker = make_seeker();

  DiagnosticCapture capture;
  const std::vector<XMLFileInfo>& files = seeker.find_xml_files();

  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].file_path_text(), dir_.text("xml/A.XML"));
  EXPECT_EQ(files[1].file_path_text(), dir_.text("xml/sub/b.Xml"));
  // Listing opens no document for its numbers; they are known only after process_files.
  EXPECT_TRUE(files[0].cadastral_numbers().empty());
  EXPECT_EQ(capture.lines(), (std::vector<std::string>{"Найдено XML файлов: 2"}));
}

TEST_F(FileSeekerTest, EntryWhoseKindCannotBeToldIsNamedAndTheWalkGoesOn) {
  MORWICK_SKIP_ON_WINDOWS(testing::kNoSymbolicLinks);
  dir_.write("xml/a.xml", extract_holding({N}));
  dir_.write("xml/z.xml", extract_holding({N38}));
  // The target's single component is longer than any file name may be.
  fs::create_symlink(std::string(300, 'n'), dir_.path() / "xml" / "m.xml");
  FileSeeker seeker = make_seeker();

  DiagnosticCapture capture;
  const std::vector<XMLFileInfo>& files = seeker.find_xml_files();

  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[1].file_path_text(), dir_.text("xml/z.xml"));
  // The link is neither listed nor counted. Its failure is written as the walk meets it, between
  // a.xml and z.xml, and z.xml is still found.
  EXPECT_EQ(capture.lines(),
            (std::vector<std::string>{"Ошибка при обработке файла " + dir_.text("xml/m.xml") + ": File name too long",
                                      "Найдено XML файлов: 2"}));
}

// One spelling of the results folder. The seeker must recognise the folder itself and not compare
// the text of its path.
struct ResultsFolderCase {
  const char* name;
  const char* results_as_given;  // the same folder xml/results, named in some way
  friend void PrintTo(const ResultsFolderCase& c, std::ostream* os) { *os << c.name; }
};

class ResultsFolderInsideTheBase : public ::testing::TestWithParam<ResultsFolderCase> {};

// Three runs into a results folder inside the folder of extracts: each sees the one document,
// never the copies of the runs before it nor a file a user put in the results folder.
TEST_P(ResultsFolderInsideTheBase, IsNeverReadBack) {
  TempDir dir;
  dir.write("xml/a.xml", extract_holding({N, N38}));
  // The number here occurs nowhere else, so reading this file would raise the statistics to two
  // files and three numbers.
  dir.write("xml/results/note.xml", extract_holding({"1:1:123456:1"}));
  // Needed for the case "xml/sub/../results": on POSIX the path resolves only when "sub" exists.
  dir.make_dir("xml/sub");
  const std::string_view results_as_given = GetParam().results_as_given;
  // The link stands outside "xml", so the walk does not meet it; it is only another name for the
  // folder to leave out. Only this case is skipped on Windows.
  if (results_as_given == "results_link") {
    MORWICK_SKIP_ON_WINDOWS(testing::kNoSymbolicLinks);
    fs::create_directory_symlink(dir.path() / "xml" / "results", dir.path() / "results_link");
  }
  const std::string results = dir.text(results_as_given);

  for (int run = 1; run <= 3; ++run) {
    FileSeeker seeker(dir.text("xml"), results + "/all_xml_files");
    // Leaves out the whole results folder. The target alone is only the "all_xml_files" inside it,
    // which would not cover note.xml.
    seeker.set_results_directory(path_from_utf8(results));
    seeker.find_xml_files();
    seeker.process_files();
    seeker.move_files_to_temp({N, N38});

    // One file, one with numbers, two records, two distinct numbers. If the copies of run 1 were
    // read back, run 2 would count more files.
    EXPECT_EQ(seeker.get_statistics(), (SeekerStatistics{1, 1, 2, 2})) << "run " << run;
  }
  EXPECT_EQ(testing::read_file(dir.path() / "xml" / "results" / "note.xml"), extract_holding({"1:1:123456:1"}));
}

INSTANTIATE_TEST_SUITE_P(FileSeeker, ResultsFolderInsideTheBase,
                         ::testing::Values(ResultsFolderCase{"same_path", "xml/results"},
                                           ResultsFolderCase{"through_a_link", "results_link"},
                                           ResultsFolderCase{"with_dot_dot", "xml/sub/../results"}),
                         testing::name_of_case<ResultsFolderCase>);

TEST_F(FileSeekerTest, TargetFolderInsideTheBaseIsLeftOutByItself) {
  dir_.write("xml/a.xml", extract_holding({N}));
  // No results directory is set here: the target folder alone must be enough to keep the copies
  // out.
  FileSeeker first(dir_.text("xml"), dir_.text("xml/out"));
  first.find_xml_files();
  first.process_files();
  first.move_files_to_temp({N});

  FileSeeker second(dir_.text("xml"), dir_.text("xml/out"));
  // The first run left its copy in "xml/out", so a walk that entered the target would find two
  // files.
  EXPECT_EQ(second.find_xml_files().size(), 1u);
}

TEST_F(FileSeekerTest, StatisticsOfThreeFiles) {
  // Own files come before sub-directories, which fixes the order of the three.
  dir_.write("xml/first.xml", extract_holding({N, N38}));
  dir_.write("xml/sub/second.xml", extract_holding({N}));
  dir_.write("xml/sub/deeper/third.xml", testing::kBrokenDocuments[2]);
  FileSeeker seeker = make_seeker();
  // Before anything is listed all four counts are zero.
  EXPECT_EQ(seeker.get_statistics(), SeekerStatistics{});

  seeker.find_xml_files();
  DiagnosticCapture capture;
  const std::vector<CadastralRecord>& records = seeker.process_files();

  // Three files listed, two with numbers because the third is broken, three records (two from
  // first.xml, one from second.xml) and two distinct numbers, since N occurs in both files.
  EXPECT_EQ(seeker.get_statistics(), (SeekerStatistics{3, 2, 3, 2}));
  EXPECT_EQ(records, (std::vector<CadastralRecord>{{N, dir_.text("xml/first.xml")},
                                                   {N38, dir_.text("xml/first.xml")},
                                                   {N, dir_.text("xml/sub/second.xml")}}));
  EXPECT_EQ(seeker.get_unique_cadastral_numbers(), (NumberSet{N, N38}));
  EXPECT_EQ(seeker.to_string(), "FileSeeker: 3 XML файлов, 2 уникальных номеров");
  const std::vector<std::string> lines = capture.lines();
  // One line for the broken file and one for the total; the line with the number of files was
  // written before the capture began.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with("Ошибка при обработке файла " + dir_.text("xml/sub/deeper/third.xml") + ": "))
      << lines[0];
  EXPECT_EQ(lines[1], "Всего найдено кадастровых номеров: 3");
}

TEST_F(FileSeekerTest, FileRemovedAfterListingGivesNothingAndNoLine) {
  dir_.write("xml/a.xml", extract_holding({N}));
  dir_.write("xml/sub/gone.xml", extract_holding({N38}));
  FileSeeker seeker = make_seeker();
  seeker.find_xml_files();
  // Removed between listing and processing, so the list still names a file that is gone.
  fs::remove(dir_.path() / "xml" / "sub" / "gone.xml");

  DiagnosticCapture capture;
  seeker.process_files();

  EXPECT_EQ(capture.lines(), (std::vector<std::string>{"Всего найдено кадастровых номеров: 1"}));
  // The missing file still counts among the files listed, but gives neither numbers nor a failure
  // line. This is how it differs from a broken document, which is named in a line.
  EXPECT_EQ(seeker.get_statistics(), (SeekerStatistics{2, 1, 1, 1}));
}

// What one process_files call shows: its records, its diagnostic lines, its progress.
struct ProcessingTrace {
  std::vector<CadastralRecord> records;
  std::vector<std::string> lines;
  std::vector<std::pair<std::size_t, std::size_t>> progress;
  // Indexes passed to the outcome callback, in the order of the calls.
  std::vector<std::size_t> outcome_indexes;
};

// Processes the seeker's current list once with the given number of threads. The callbacks refer
// to this call's local objects, so each call must install new ones before it starts processing.
ProcessingTrace trace_processing(FileSeeker& seeker, unsigned threads) {
  ProcessingTrace trace;
  const std::thread::id caller = std::this_thread::get_id();
  seeker.set_thread_count(threads);
  seeker.set_progress_callback([&](std::size_t done, std::size_t total) {
    // Both callbacks must run on the thread that called process_files, even when others do the
    // reading. That is also why the trace is filled without a lock.
    EXPECT_EQ(std::this_thread::get_id(), caller);
    trace.progress.emplace_back(done, total);
  });
  seeker.set_outcome_callback([&](std::size_t index, const ExtractionOutcome&) {
    EXPECT_EQ(std::this_thread::get_id(), caller);
    trace.outcome_indexes.push_back(index);
  });
  DiagnosticCapture capture;
  trace.records = seeker.process_files();
  trace.lines = capture.lines();
  return trace;
}

TEST_F(FileSeekerTest, ParallelExtractionLooksExactlySequential) {
  constexpr int kFiles = 60;
  std::set<std::string> broken_paths;
  std::set<std::string> removed_paths;
  for (int i = 0; i < kFiles; ++i) {
    // Every third file lies directly in the base and the others in five sub-folders, so the walk
    // order differs from the order of creation.
    const std::string relative =
        "xml/" + std::string(i % 3 == 0 ? "" : "sub" + std::to_string(i % 5) + "/") + "f" + std::to_string(i) + ".xml";
    // True for i = 3, 10, ... 59: nine broken files, which take turns with three kinds of damage.
    if (i % 7 == 3) {
      dir_.write(relative, testing::kBrokenDocuments[i % 3]);
      broken_paths.insert(dir_.text(relative));
    } else {
      // Distinct per file, with numbers that several files share.
      const std::string own = "21:04:0501002:" + std::to_string(100 + i);
      const std::string shared = "21:04:0501002:" + std::to_string(i % 4);
      dir_.write(relative, extract_holding({own.c_str(), shared.c_str()}));
      // Picks 5, 16, 27 and 49; 38 fits too but is already broken. With nine broken and four
      // removed, 47 of the 60 files give numbers.
      if (i % 11 == 5) removed_paths.insert(dir_.text(relative));
    }
  }
  FileSeeker seeker = make_seeker();
  // A copy, so that the expectations below rest on the list as it was found and not on what
  // processing does to the seeker's own.
  const std::vector<XMLFileInfo> files = seeker.find_xml_files();
  // Done after the listing: these files are in the list but can no longer be read.
  for (const std::string& path : removed_paths) fs::remove(path_from_utf8(path));

  // The same seeker is processed again for every run, so each call must start its records afresh
  // and not add to those before.
  const ProcessingTrace sequential = trace_processing(seeker, 1);
  // Many rounds, each starting and ending its threads: per-thread objects with destructors
  // crashed most parallel scans of the Windows build (mingw-w64's emulated TLS).
  for (int round = 0; round < 25; ++round) {
    const ProcessingTrace parallel = trace_processing(seeker, 4);
    // Asserted and not merely expected: the first differing round ends the test instead of
    // repeating its failure in later rounds.
    ASSERT_EQ(parallel.records, sequential.records) << "round " << round;
    ASSERT_EQ(parallel.lines, sequential.lines) << "round " << round;
    ASSERT_EQ(parallel.progress, sequential.progress) << "round " << round;
    ASSERT_EQ(parallel.outcome_indexes, sequential.outcome_indexes) << "round " << round;
  }

  // The sequential order itself: file by file in list order; one line per broken file.
  std::vector<std::string> expected_lines;
  std::vector<std::string> record_files;
  for (const XMLFileInfo& file : files) {
    if (broken_paths.contains(file.file_path_text())) {
      expected_lines.push_back("Ошибка при обработке файла " + file.file_path_text());
    } else if (!removed_paths.contains(file.file_path_text())) {
      // Added twice, because each intact document holds two numbers, its own and a shared one, and
      // gives one record for each.
      record_files.push_back(file.file_path_text());
      record_files.push_back(file.file_path_text());
    }
  }
  // One more than the broken files, for the closing line with the total. The removed files give no
  // line.
  ASSERT_EQ(sequential.lines.size(), expected_lines.size() + 1);
  for (std::size_t i = 0; i < expected_lines.size(); ++i) {
    EXPECT_TRUE(sequential.lines[i].starts_with(expected_lines[i] + ": ")) << sequential.lines[i];
  }
  EXPECT_EQ(sequential.lines.back(), "Всего найдено кадастровых номеров: " + std::to_string(record_files.size()));
  std::vector<std::string> actual_record_files;
  for (const CadastralRecord& record : sequential.records) actual_record_files.push_back(record.file_path());
  EXPECT_EQ(actual_record_files, record_files);
  // Progress counts listed files, so broken and removed ones advance it too, up to 60 of 60.
  ASSERT_EQ(sequential.progress.size(), files.size());
  EXPECT_EQ(sequential.progress.back(), std::make_pair(files.size(), files.size()));
}

TEST_F(FileSeekerTest, FailingExistenceTestReachesTheCallerOfProcessFiles) {
  dir_.write("xml/a.xml", extract_holding({N}));
  dir_.write("xml/locked/b.xml", extract_holding({N38}));
  dir_.write("xml/locked/c.xml", extract_holding({N38}));
  // Permission bits do not hold back a privileged user, so the check runs without such rights. The
  // tree changes hands first, because only its owner may then alter the permissions of "locked".
  testing::hand_over_to_unprivileged_user(dir_.path());

  const std::optional<std::string> outcome = testing::run_unprivileged([&] {
    FileSeeker seeker = FileSeeker::without_target_folder(dir_.text("xml"));
    seeker.find_xml_files();
    // The files are listed; now nobody may even look at them.
    fs::permissions(dir_.path() / "xml" / "locked", fs::perms::none);
    std::string result;
    // Both thread counts are tried because with several threads the exception has to find its way
    // to the caller of process_files.
    for (unsigned threads : {1u, 4u}) {
      seeker.set_thread_count(threads);
      try {
        seeker.process_files();
        result += "returned;";
      } catch (const fs::filesystem_error&) {
        result += "threw;";
      }
    }
    // The result travels back as text and is compared outside the lambda.
    return result + std::to_string(seeker.cadastral_records().size());
  });
  if (!outcome) GTEST_SKIP() << "cannot run a check without the right to override permissions";

  // A file known to be gone is passed over quietly, but one whose existence cannot be tested stops
  // the call. No records remain either, not even that of the readable a.xml.
  EXPECT_EQ(*outcome, "threw;threw;0");
}

}  // namespace
}  // namespace morwick
