// morwick-cli run, as a person or a script calls it: its output streams and exit codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "platform/utf8_path.hpp"
#include "run/results_folder_lock.hpp"
#include "support/case_name.hpp"
#include "support/run_fixture.hpp"
#include "support/run_program.hpp"
#include "support/windows_skip.hpp"

namespace fs = std::filesystem;

namespace morwick {
namespace {

using testing::ProgramResult;
using testing::read_file;
using testing::TempDir;

// Gives each test its own temporary folder with the input tree already written; the tests pass its
// "in" folder to the program.
class RunCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::write_input_tree(dir); }

  // Runs morwick-cli with the arguments; standard error is a pipe, not a terminal.
  ProgramResult run_cli(const std::vector<std::string>& arguments) const {
    return testing::run_program(MORWICK_CLI_PATH, arguments);
  }

  // Only builds the path and creates nothing. Tests that need something in the way there, such as
  // a lock or a folder in place of a file, make it before the run.
  std::string results() const { return dir.text("results"); }

  TempDir dir;
};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The program sets OpenSSL's GOST engine up itself: a system-wide configuration that names
// another engine file, or none, changes nothing.
TEST_F(RunCommandTest, SignaturesAreCheckedWhateverOpenSSLsConfigurationSays) {
  // The engine path leads nowhere, so a program that followed this configuration could not load
  // GOST from it, and the signature counts below would not come out.
  const fs::path configuration = dir.write("openssl.cnf",
                                           "openssl_conf = openssl_init\n"
                                           "[openssl_init]\nengines = engine_section\n"
                                           "[engine_section]\ngost = gost_section\n"
                                           "[gost_section]\nengine_id = gost\n"
                                           "dynamic_path = /nowhere/gost.so\ninit = 1\n");
  const std::string files = path_to_utf8(fs::path(MORWICK_ARCHIVE_FIXTURES) / "signed" / "files");
  // Tries the misleading file first and then an empty setting. The explicit std::string is needed
  // because a braced list in a range-for must have elements of one type. Both passes use the same
  // results folder, so the second one runs over the results of the first.
  for (const std::string& environment : {"OPENSSL_CONF=" + path_to_utf8(configuration), std::string("OPENSSL_CONF=")}) {
    const ProgramResult result =
        testing::run_program(MORWICK_CLI_PATH, {"run", files, "--results", results()}, {environment});
    // A signature that does not match its document is reported in the results but does not change
    // the exit code.
    EXPECT_EQ(result.exit_code, 0) << result.standard_error;
    // plan.xml's signature is valid, oversized.xml's is no real one.
    EXPECT_TRUE(contains(result.standard_output, "\n🔏 Подписи: 1 действительны\n")) << result.standard_output;
    EXPECT_TRUE(contains(result.standard_output, "Подпись не соответствует документу: 1")) << result.standard_output;
  }
}

TEST_F(RunCommandTest, CompletedRunPrintsStagesAndResults) {
  const ProgramResult result = run_cli({"run", dir.text("in"), "--results", results()});
  EXPECT_EQ(result.exit_code, 0) << result.standard_error;
  EXPECT_TRUE(result.standard_output.starts_with(
      "✅ Обработка завершена успешно!\n\n📊 Результаты:\n• XML файлов обработано: 4\n"))
      << result.standard_output;
  // Matched with ends_with, so nothing may be printed after the line that names the results
  // folder.
  const std::string ending =
      "📋 Создан подробный отчет: processing_report.txt\n"
      "🗂 Реестр документов: documents_register.xlsx "
      "(вид, дата и номер каждого документа, его копия)\n"
      "📂 Папка результатов: " +
      results() + "\n";
  EXPECT_TRUE(result.standard_output.ends_with(ending)) << result.standard_output;
  // One flushed line per update, in stage order, for scripts that time the stages.
  const std::vector<std::string> stage_lines = {"0% Инициализация...\n",
                                                "10% Поиск XML файлов...\n",
                                                "30% Анализ найденных файлов...\n",
                                                "50% Извлечение кадастровых номеров...\n",
                                                "75% Организация всех найденных файлов...\n",
                                                "85% Подготовка результатов...\n",
                                                "95% Создание отчета...\n"};
  // Each search starts where the previous match ended, so the stages must appear in this order,
  // though other lines may stand between them.
  std::size_t at = 0;
  for (const std::string& line : stage_lines) {
    const std::size_t found = result.standard_error.find(line, at);
    // An ASSERT, because going on with npos would wrap the next starting position round to a small
    // number and make later failures misleading.
    ASSERT_NE(found, std::string::npos) << line << "in:\n" << result.standard_error;
    at = found + line.size();
  }
  EXPECT_TRUE(contains(result.standard_error, "Создаем директорию результатов: " + results() + "\n"));
  // The whole report is compared with a stored one, so any change to its wording or order shows
  // here.
  EXPECT_EQ(read_file(dir.path() / "results/processing_report.txt"),
            testing::expected_run_report("run_report_without_list.txt"));
}

TEST_F(RunCommandTest, ReadsDeliveriesUnlessToldNotTo) {
  // The archive joins the four documents of the input tree and brings one more, hence 5 below.
  fs::copy_file(fs::path(MORWICK_ARCHIVE_FIXTURES) / "good/Response-80000001.zip",
                dir.path() / "in/Response-80000001.zip");

  const ProgramResult with = run_cli({"run", dir.text("in"), "--results", results()});
  EXPECT_EQ(with.exit_code, 0) << with.standard_error;
  EXPECT_TRUE(contains(with.standard_output, "• XML файлов обработано: 5\n")) << with.standard_output;
  // The signature from the archive is copied beside its document, under the copy's full name with
  // .sig added.
  EXPECT_TRUE(fs::exists(dir.path() / "results/all_xml_files/21_04_0501002_38_report-1a2b3c4d.xml.sig"));

  // The archive still lies in the input folder, so the count of 4 is due to the option alone.
  const ProgramResult without = run_cli({"run", dir.text("in"), "--results", results(), "--no-archives"});
  EXPECT_EQ(without.exit_code, 0) << without.standard_error;
  EXPECT_TRUE(contains(without.standard_output, "• XML файлов обработано: 4\n")) << without.standard_output;
}

// Uses a folder of its own beside "in", so that its single file, which holds no number, is all the
// run finds. The results folder is given here in the --results=DIR form; other tests pass it as a
// separate argument.
TEST_F(RunCommandTest, WarningEndsWithExitCodeOne) {
  dir.write("plain/a.xml", "<root/>");
  const ProgramResult result = run_cli({"run", dir.text("plain"), "--results=" + results()});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_TRUE(contains(result.standard_error, "Предупреждение: Кадастровые номера не найдены в XML файлах\n"))
      << result.standard_error;
  EXPECT_TRUE(result.standard_output.empty());
}

// One command line that must be refused. The message is looked for anywhere in standard error, so
// it may be just the beginning of a longer line.
struct FailureCase {
  const char* name;
  std::vector<std::string> arguments;  // "{dir}" stands for the test's folder
  const char* message;                 // expected on standard error

  // GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
  // raw bytes of the struct.
  friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base next to the one that RunCommandTest already has.
class RunCommandFailureTest : public RunCommandTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(RunCommandFailureTest, EndsWithExitCodeTwo) {
  std::vector<std::string> arguments;
  // Taken by value because the placeholder is replaced in place and the parameter itself is const.
  for (std::string argument : GetParam().arguments) {
    if (argument.ends_with(' ')) MORWICK_SKIP_ON_WINDOWS(testing::kNoTrailingBlanks);
    // Replaces the first "{dir}" of an argument, 5 characters long; a second one in the same
    // argument would stay as it is.
    if (const std::size_t at = argument.find("{dir}"); at != std::string::npos) argument.replace(at, 5, dir.text());
    arguments.push_back(argument);
  }
  // A regular file, so that "{dir}/a-file/results" in the cases below cannot be made as a folder.
  dir.write("a-file", "");
  const ProgramResult result = run_cli(arguments);
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_TRUE(contains(result.standard_error, GetParam().message)) << result.standard_error;
  // Nothing may reach standard output when a run is refused, so a script reading it does not take
  // an error for results.
  EXPECT_TRUE(result.standard_output.empty()) << result.standard_output;
}

// The first five cases fail on the arguments themselves, and their messages begin with the
// command's name. The other four have well-formed arguments but unusable paths, and their messages
// begin with "Ошибка:". The last one shows that a blank is not trimmed: "in " must not be taken
// for the existing folder "in".
INSTANTIATE_TEST_SUITE_P(
    Cases, RunCommandFailureTest,
    ::testing::Values(
        FailureCase{"NoXmlDirectory", {"run"}, "morwick-cli run: не указана директория с XML файлами"},
        FailureCase{"UnknownOption", {"run", "{dir}/in", "--fast"}, "morwick-cli run: неизвестный параметр --fast"},
        FailureCase{"TooManyPaths", {"run", "{dir}/in", "a.xlsx", "b.xlsx"}, "morwick-cli run: лишний параметр b.xlsx"},
        FailureCase{
            "ResultsWithoutFolder", {"run", "{dir}/in", "--results"}, "morwick-cli run: параметру --results нужно"},
        FailureCase{
            "ResultsEmpty", {"run", "{dir}/in", "--results="}, "morwick-cli run: параметру --results нужна папка"},
        FailureCase{"MissingXmlDirectory",
                    {"run", "{dir}/missing", "--results", "{dir}/results"},
                    "Ошибка: Выберите существующую директорию с XML файлами\n"},
        FailureCase{"ResultsFolderCannotBeMade",
                    {"run", "{dir}/in", "--results", "{dir}/a-file/results"},
                    "Ошибка: не удалось создать папку результатов: "},
        FailureCase{"ListNamingNothing",
                    {"run", "{dir}/in", "{dir}/missing.xlsx", "--results", "{dir}/results"},
                    "Ошибка: Выберите существующий Excel файл со списком номеров\n"},
        FailureCase{"XmlDirectoryWithAnAddedBlank",
                    {"run", "{dir}/in ", "--results", "{dir}/results"},
                    "Ошибка: Выберите существующую директорию с XML файлами\n"}),
    testing::name_of_case<FailureCase>);

TEST_F(RunCommandTest, RefusesWhileAnotherRunHoldsTheResultsFolder) {
  // The lock is taken on an existing folder, so the test makes it first instead of leaving that to
  // the run.
  fs::create_directory(dir.path() / "results");
  // The test process plays the other run. The lock has to be held while the program runs, so
  // other_run must stay in scope until after run_cli.
  const auto other_run = ResultsFolderLock::try_acquire(dir.path() / "results");
  ASSERT_TRUE(other_run.has_value());
  const ProgramResult result = run_cli({"run", dir.text("in"), "--results", results()});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_TRUE(contains(result.standard_error, "Ошибка: Папка результатов " + results() + " занята другой обработкой"))
      << result.standard_error;
  // The refusal must come before any work: neither the report nor a copy may appear in the folder
  // that the other run holds.
  EXPECT_FALSE(fs::exists(dir.path() / "results/processing_report.txt"));
  EXPECT_TRUE(testing::names_in(dir.path() / "results/all_xml_files").empty());
}

// A results folder given as an absolute path past Windows' MAX_PATH (260) is made and used.
TEST_F(RunCommandTest, TakesALongAbsoluteResultsPath) {
  std::string parent = dir.text("deep");
  // Becomes a backslash on Windows, so the long path is written throughout with the platform's own
  // separator.
  const std::string separator = path_to_utf8(fs::path("/").make_preferred());
  while (parent.size() < 300) parent += separator + "Результаты_" + std::string(20, 'x');
  // The parents are made here, which leaves only the last folder, "results", for the program to
  // create.
  fs::create_directories(path_from_utf8(parent));
  const std::string results_text = parent + separator + "results";
  const ProgramResult result = run_cli({"run", dir.text("in"), "--results", results_text});
  EXPECT_EQ(result.exit_code, 0) << result.standard_error;
  EXPECT_TRUE(fs::is_regular_file(path_from_utf8(results_text + separator + "processing_report.txt")));
}

TEST_F(RunCommandTest, TakesAPathWithATrailingBlankAsItsOwnFolder) {
  MORWICK_SKIP_ON_WINDOWS(testing::kNoTrailingBlanks);
  // There is no folder "data" without the blank, so a program that trimmed its argument would find
  // nothing and fail.
  dir.write("data /b.xml", testing::extract_holding({testing::kNumber37}));
  const ProgramResult result = run_cli({"run", dir.text("data "), "--results", results()});
  EXPECT_EQ(result.exit_code, 0) << result.standard_error;
  EXPECT_TRUE(contains(result.standard_output, "• XML файлов обработано: 1\n")) << result.standard_output;
}

TEST_F(RunCommandTest, FilesNotWrittenEndWithExitCodeThree) {
  // Puts a folder where the copy of in/b.xml must go: the number with underscores for colons, then
  // the file's name. The folder inside keeps it from being empty, so it cannot simply be removed
  // or replaced.
  dir.make_dir("results/all_xml_files/21_04_0501002_4_b.xml/taken");
  const ProgramResult result = run_cli({"run", dir.text("in"), "--results", results()});
  EXPECT_EQ(result.exit_code, 3) << result.standard_error;
  const std::string failed_line = "⚠️ Файлов не удалось записать: 1\n\n";
  // Joins the two lines to check that the failure count directly follows the count of copies: one
  // file fails and the other 4 are still copied.
  const std::string counts = "• Всего файлов скопировано: 4\n" + failed_line;
  EXPECT_TRUE(contains(result.standard_output, counts)) << result.standard_output;
  // Ends at the colon because the reason after it comes from the system and differs between
  // platforms.
  EXPECT_TRUE(contains(result.standard_error, "Ошибка при копировании файла " + dir.text("in/b.xml") + ": "))
      << result.standard_error;
}

// A report that cannot be replaced (open elsewhere, or a folder in its place) is a file not
// written: the results are shown and the failure named.
TEST_F(RunCommandTest, ReportNotWrittenEndsWithExitCodeThreeAndTheResults) {
  dir.make_dir("results/processing_report.txt");
  const ProgramResult result = run_cli({"run", dir.text("in"), "--results", results()});
  EXPECT_EQ(result.exit_code, 3) << result.standard_error;
  // The heading differs from that of a successful run, so the failure shows in the first line as
  // well as in the exit code.
  EXPECT_TRUE(result.standard_output.starts_with("⚠️ Обработка завершена с ошибками\n"))
      << result.standard_output;
  EXPECT_TRUE(contains(result.standard_output, "⚠️ Отчет processing_report.txt не записан: "))
      << result.standard_output;
}

TEST_F(RunCommandTest, ListThatGivesNoNumberEndsWithExitCodeFour) {
  // The file does hold a well-formed number, yet the run is expected to take none from it.
  dir.write("list.csv", "Кадастровый номер\n21:04:0501002:4\n");
  const ProgramResult result = run_cli({"run", dir.text("in"), dir.text("list.csv"), "--results", results()});
  // A list that exists but gives nothing does not stop the run: it goes to its end and returns 4.
  // A list that does not exist is refused with 2, as in the failure cases above.
  EXPECT_EQ(result.exit_code, 4) << result.standard_error;
  EXPECT_TRUE(
      contains(result.standard_output, "⚠️ Список «list.csv» не дал ни одного номера: "))
      << result.standard_output;
}

// A .xls list on which FreeXL reads out of bounds is read by the helper beside the program:
// the run goes on as for any unreadable list, its process untouched.
TEST_F(RunCommandTest, ListThatFreeXlMisreadsEndsWithExitCodeFour) {
  // The copy is named list.xls because the message checked below repeats the list's file name.
  std::filesystem::copy_file(
      std::filesystem::path(MORWICK_TESTS_DIR) / "../fuzz/known_library_faults/freexl_memcpy_heap_overread.xls",
      dir.path() / "list.xls");
  const ProgramResult result = run_cli({"run", dir.text("in"), dir.text("list.xls"), "--results", results()});
  EXPECT_EQ(result.exit_code, 4) << result.standard_error;
  // Here the text goes on to say that the file was not read; what follows the last colon is left
  // open.
  EXPECT_TRUE(contains(
      result.standard_output,
      "⚠️ Список «list.xls» не дал ни одного номера: файл не прочитан: "))
      << result.standard_output;
}

TEST_F(RunCommandTest, CtrlCStopsTheCopiesAndReportsWhatWasDone) {
#ifdef _WIN32
  MORWICK_SKIP_ON_WINDOWS("the console's Ctrl+C cannot be sent to a child without a console of its own");
#else
  // Enough copies that the run is still copying when the signal comes.
  constexpr int kFiles = 3000;
  // All the files have the same content, so whichever copies exist after the interrupt can be
  // compared with one expected text.
  for (int i = 0; i < kFiles; ++i) {
    dir.write("many/f" + std::to_string(i) + ".xml", testing::extract_holding({testing::kNumber37}));
  }
  // The text passed last is the progress line of the copying stage, which ties the interrupt to
  // the moment when copies are being made.
  const ProgramResult result = testing::run_program_interrupted(
      MORWICK_CLI_PATH, {"run", dir.text("many"), "--results", results()}, "75% Организация всех найденных файлов");

  // 130 is the usual shell code for a program ended by Ctrl+C: 128 plus 2, the number of SIGINT.
  EXPECT_EQ(result.exit_code, 130) << result.standard_error;
  EXPECT_TRUE(contains(result.standard_error, "Прерывание: обработка остановится перед следующим файлом"))
      << result.standard_error;
  EXPECT_TRUE(result.standard_output.starts_with("Обработка прервана пользователем\n\n📊 Результаты:\n"))
      << result.standard_output;
  // An interrupted run still writes its report, with the interruption stated right under the
  // title.
  const std::string report = read_file(dir.path() / "results/processing_report.txt");
  EXPECT_TRUE(report.starts_with("=== ОТЧЕТ О ОБРАБОТКЕ XML ФАЙЛОВ ===\n\nОбработка прервана пользователем\n"))
      << report;
  const std::vector<std::string> copies = testing::names_in(dir.path() / "results/all_xml_files");
  // Fewer copies than files proves that the run really was cut short and did not finish before the
  // signal came.
  EXPECT_LT(copies.size(), static_cast<std::size_t>(kFiles));
  for (const std::string& name : copies) {
    // The run stops between files, not within one: no temporary file may be left behind, and every
    // copy that is there must be complete.
    EXPECT_FALSE(name.ends_with(".tmp")) << name;
    EXPECT_EQ(read_file(dir.path() / "results/all_xml_files" / name), testing::extract_holding({testing::kNumber37}));
  }
  // The lock must be free once the program has ended, or the next run would be refused the same
  // folder.
  EXPECT_TRUE(ResultsFolderLock::try_acquire(dir.path() / "results").has_value());
#endif
}

TEST_F(RunCommandTest, HelpDocumentsTheExitCodesAndTheLock) {
  const ProgramResult result = run_cli({"run", "--help"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_TRUE(contains(result.standard_output, "Использование: morwick-cli run XML_DIR [SPREADSHEET] [--results DIR]"));
  EXPECT_TRUE(contains(result.standard_output, "Коды завершения:"));
  // The texts of codes 3 and 4 begin alike, so the digit in front is what tells the two lines
  // apart.
  EXPECT_TRUE(contains(result.standard_output, "  3  обработка завершена"));
  EXPECT_TRUE(contains(result.standard_output, "  4  обработка завершена"));
  EXPECT_TRUE(contains(result.standard_output, "не ждет"));
}

}  // namespace
}  // namespace morwick
