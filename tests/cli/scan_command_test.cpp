// morwick-cli scan, run as the built program.
#include <gtest/gtest.h>

#include <ostream>

#include <nlohmann/json.hpp>

#include "platform/utf8_path.hpp"
#include "support/case_name.hpp"
#include "support/registry_documents.hpp"
#include "support/run_program.hpp"
#include "support/temp_dir.hpp"
#include "support/windows_skip.hpp"

namespace fs = std::filesystem;

namespace morwick {
namespace {

using testing::extract_holding;
using testing::ProgramResult;
using testing::TempDir;

constexpr const char* N = "21:04:0501002:37";
constexpr const char* N38 = "21:04:0501002:38";

class ScanCommand : public ::testing::Test {
 protected:
  // Puts the command name in front, so an empty argument list still runs "scan" with nothing after
  // it. The usage test counts on this for its first case.
  ProgramResult scan(std::vector<std::string> arguments, const std::vector<std::string>& environment = {}) {
    arguments.insert(arguments.begin(), "scan");
    return testing::run_program(MORWICK_CLI_PATH, arguments, environment);
  }

  // A base folder with a file directly in it (listed first), a file in a sub-folder and
  // a broken file deeper down.
  void write_small_tree() {
    // The numbers are given as 38 then 37, the reverse of the order the tests expect, so they also
    // show that a file's numbers come out sorted.
    dir_.write("xml/a.xml", extract_holding({N38, N}));
    dir_.write("xml/sub/b.xml", extract_holding({N}));
    // The extract element is never closed. The file counts among the XML files found but adds no
    // record, although a number can be read in it.
    dir_.write("xml/sub/deeper/broken.xml", "<extract><cad_number>21:04:0501002:39</cad_number>");
    // Holds a number under another extension, so the expected count of three XML files shows that
    // it was passed over.
    dir_.write("xml/notes.txt", N);
  }

  TempDir dir_;
  // Kept apart from dir_, so that what a test prepares here never becomes part of the scanned
  // tree.
  TempDir scratch_;
};

// One broken document does not fail the command: the exit code stays 0, the good records go to
// standard output and the trouble is told on standard error.
TEST_F(ScanCommand, PrintsOneTabSeparatedLinePerRecord) {
  write_small_tree();

  const ProgramResult result = scan({dir_.text("xml")});

  EXPECT_EQ(result.exit_code, 0) << result.standard_error;
  const std::string a = dir_.text("xml/a.xml");
  const std::string b = dir_.text("xml/sub/b.xml");
  // The number ending in 37 is printed twice, once for a.xml and once for b.xml, because records
  // are kept per file and not merged by number.
  EXPECT_EQ(result.standard_output, a + "\t" + N + "\n" + a + "\t" + N38 + "\n" + b + "\t" + N + "\n");
  EXPECT_NE(result.standard_error.find("Найдено XML файлов: 3\n"), std::string::npos) << result.standard_error;
  EXPECT_NE(result.standard_error.find("Ошибка при обработке файла " + dir_.text("xml/sub/deeper/broken.xml") + ": "),
            std::string::npos)
      << result.standard_error;
  // Counts records, not different numbers: two from a.xml and one from b.xml.
  EXPECT_NE(result.standard_error.find("Всего найдено кадастровых номеров: 3\n"), std::string::npos);
}

TEST_F(ScanCommand, JsonHoldsFilesRecordsAndStatistics) {
  write_small_tree();

  const ProgramResult result = scan({"--json", dir_.text("xml")});

  ASSERT_EQ(result.exit_code, 0) << result.standard_error;
  const nlohmann::ordered_json scan = nlohmann::ordered_json::parse(result.standard_output);
  const std::string a = dir_.text("xml/a.xml");
  const std::string b = dir_.text("xml/sub/b.xml");
  const std::string broken = dir_.text("xml/sub/deeper/broken.xml");

  // ordered_json keeps the keys in the order they were printed, so this comparison fixes their
  // order as well as their names.
  std::vector<std::string> keys;
  for (const auto& [key, value] : scan.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"files", "records", "statistics"}));

  ASSERT_EQ(scan["files"].size(), 3u);
  const auto no_signatures = nlohmann::ordered_json::array();
  EXPECT_EQ(scan["files"][0],
            (nlohmann::ordered_json{{"path", a}, {"numbers", {N, N38}}, {"signatures", no_signatures}}));
  EXPECT_EQ(scan["files"][1], (nlohmann::ordered_json{{"path", b}, {"numbers", {N}}, {"signatures", no_signatures}}));
  EXPECT_EQ(scan["files"][2]["path"], broken);
  // A file that could not be read keeps its entry, with an empty list of numbers and an error
  // text. The wording of the error is left open; it just must not be empty.
  EXPECT_TRUE(scan["files"][2]["numbers"].empty());
  EXPECT_TRUE(scan["files"][2]["error"].is_string());
  EXPECT_FALSE(scan["files"][2]["error"].get<std::string>().empty());

  EXPECT_EQ(scan["records"], (nlohmann::ordered_json{{{"number", N}, {"file_path", a}},
                                                     {{"number", N38}, {"file_path", a}},
                                                     {{"number", N}, {"file_path", b}}}));
  // Comparing the dumped text fixes the key order too. Of three files two gave numbers, and of
  // their three records two numbers differ, since the one ending in 37 is in both files.
  EXPECT_EQ(scan["statistics"].dump(),
            R"({"total_xml_files":3,"files_with_numbers":2,"total_cadastral_numbers":3,"unique_cadastral_numbers":2})");
}

// Covers a document that lies in an archive inside another archive, beside a plain file with a
// detached signature.
TEST_F(ScanCommand, JsonNamesTheArchivesAndTheMemberOfADeliveredDocument) {
  fs::create_directories(dir_.path() / "xml");
  fs::copy_file(fs::path(MORWICK_ARCHIVE_FIXTURES) / "good/Response-80000001.zip",
                dir_.path() / "xml/Response-80000001.zip");
  dir_.write("xml/a.xml", extract_holding({N}));
  // This signature replaces the dot of a.xml with an underscore, while the one in the archive adds
  // .sig to the full name. The test expects both forms to be matched to their document.
  dir_.write("xml/a_xml.sig", "signature");

  const ProgramResult result = scan({"--json", dir_.text("xml")});

  ASSERT_EQ(result.exit_code, 0) << result.standard_error;
  const nlohmann::ordered_json listing = nlohmann::ordered_json::parse(result.standard_output);
  ASSERT_EQ(listing["files"].size(), 2u);
  const std::string archive = dir_.text("xml/Response-80000001.zip");
  // The path of a packed document runs on through its archives as if they were folders: outer
  // archive, inner archive, then the document.
  const std::string member = path_to_utf8(path_from_utf8(archive) / "report-1a2b3c4d.zip" / "report-1a2b3c4d.xml");
  // Entries are told apart by path and not by position, so the test does not depend on which of
  // the two is listed first.
  for (const auto& file : listing["files"]) {
    if (file["path"] == member) {
      // The first archive is given with its full path, the inner one by its name alone. The
      // signature is named by the same path through the archives as the document.
      EXPECT_EQ(file, (nlohmann::ordered_json{{"path", member},
                                              {"numbers", {N, N38}},
                                              {"archives", {archive, "report-1a2b3c4d.zip"}},
                                              {"member", "report-1a2b3c4d.xml"},
                                              {"signatures", {member + ".sig"}}}));
    } else {
      EXPECT_EQ(file,
                (nlohmann::ordered_json{
                    {"path", dir_.text("xml/a.xml")}, {"numbers", {N}}, {"signatures", {dir_.text("xml/a_xml.sig")}}}));
    }
  }

  // With archives left out, a.xml is the one file remaining.
  const ProgramResult without = scan({"--json", "--no-archives", dir_.text("xml")});
  ASSERT_EQ(without.exit_code, 0) << without.standard_error;
  EXPECT_EQ(nlohmann::ordered_json::parse(without.standard_output)["files"].size(), 1u);
}

// A missing folder gives 1, apart from the 2 of a badly written command line. Standard error is
// compared whole, so no usage text or other line may come with the message.
TEST_F(ScanCommand, MissingDirectoryExitsWithOneAndItsLine) {
  const ProgramResult result = scan({dir_.text("missing")});

  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.standard_output, "");
  EXPECT_EQ(result.standard_error, "Директория " + dir_.text("missing") + " не существует\n");
}

TEST_F(ScanCommand, BadArgumentsExitWithTwoAndTheUsage) {
  // In order: no folder, two folders, a job count that is no number, a negative one, an option
  // without its value, an unknown option, and a value given to a switch that takes none.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"one", "two"},
      {"--jobs", "many", "dir"},
      {"--jobs", "-1", "dir"},
      {"dir", "--jobs"},
      {"--colour", "dir"},
      {"--json=yes", "dir"},
  };
  for (const std::vector<std::string>& arguments : cases) {
    const ProgramResult result = scan(arguments);
    // Goes into the failure messages, to show which argument list went wrong.
    std::string shown;
    for (const std::string& argument : arguments) shown += "'" + argument + "' ";
    EXPECT_EQ(result.exit_code, 2) << shown;
    EXPECT_EQ(result.standard_output, "") << shown;
    EXPECT_NE(result.standard_error.find("Использование: morwick-cli scan DIR"), std::string::npos) << shown;
  }
}

// Help that was asked for goes to standard output with exit code 0, whereas the usage after a
// mistake goes to standard error with 2.
TEST_F(ScanCommand, HelpExplainsTheCommand) {
  const ProgramResult result = scan({"--help"});

  EXPECT_EQ(result.exit_code, 0);
  EXPECT_TRUE(
      result.standard_output.starts_with("Использование: morwick-cli scan DIR [--json] [--jobs N] [--no-archives]\n"));
  EXPECT_NE(result.standard_output.find("--jobs N"), std::string::npos);
  EXPECT_EQ(result.standard_error, "");
}

// Builds enough files over several folders for parallel jobs to finish out of order, then expects
// the same bytes as from a single job.
TEST_F(ScanCommand, SameOutputWithAnyNumberOfJobsAndNoFolderCreated) {
  for (int i = 0; i < 40; ++i) {
    // Even numbers go into the base folder, odd ones into three sub-folders by their remainder: 1
    // goes to folder 1, 3 to folder 0, 5 to folder 2.
    const std::string folder = i % 2 == 0 ? "xml/" : "xml/Папка " + std::to_string(i % 3) + "/";
    const std::string number = "21:04:0501002:" + std::to_string(i);
    // Files 4, 13, 22 and 31 are not XML, so the comparison covers error lines from different
    // folders as well as records.
    if (i % 9 == 4) {
      dir_.write(folder + "bad" + std::to_string(i) + ".xml", "not XML " + number);
    } else {
      // The upper-case extension must be recognised too. All these files share N, and file 37
      // holds it twice because its own number is the same.
      dir_.write(folder + "f" + std::to_string(i) + ".XML", extract_holding({number.c_str(), N}));
    }
  }
  // Stays empty unless a run leaves something in its temporary directory, which the check at the
  // end looks for.
  const fs::path temporary = scratch_.make_dir("tmp");
  const std::vector<std::string> environment{"TMPDIR=" + scratch_.text("tmp")};

  for (const bool json : {false, true}) {
    std::vector<std::string> one_job{"--jobs", "1", dir_.text("xml")};
    // Written with an equals sign and a double dash before the folder, so these spellings are
    // tried along with the plain one.
    std::vector<std::string> four_jobs{"--jobs=4", "--", dir_.text("xml")};
    if (json) {
      one_job.insert(one_job.begin(), "--json");
      four_jobs.insert(four_jobs.begin(), "--json");
    }
    const ProgramResult one = scan(one_job, environment);
    const ProgramResult four = scan(four_jobs, environment);
    ASSERT_EQ(one.exit_code, 0) << one.standard_error;
    EXPECT_EQ(four.exit_code, 0);
    EXPECT_FALSE(one.standard_output.empty());
    EXPECT_EQ(four.standard_output, one.standard_output) << "json: " << json;
    // Messages must keep their order as well, whichever job meets a broken file first.
    EXPECT_EQ(four.standard_error, one.standard_error) << "json: " << json;
  }
  EXPECT_TRUE(fs::is_empty(temporary));
}

// A line per record, whatever the file's name: a path that holds a tab or a line break is
// written with backslash escapes (its backslashes doubled); every other path unchanged.
struct EscapeCase {
  const char* name;
  // The name on disk, with real control characters; printed_name is the text expected in the
  // tab-separated output.
  std::string file_name;
  std::string printed_name;

  friend void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }
};

class ScanEscapeTest : public ScanCommand, public ::testing::WithParamInterface<EscapeCase> {};

TEST_P(ScanEscapeTest, KeepsEveryRecordOnOneLine) {
  // Windows does not allow tabs, line breaks, backslashes or quotes within a file name.
  MORWICK_SKIP_ON_WINDOWS(testing::kNoSpecialCharacters);
  const EscapeCase& c = GetParam();
  dir_.write("xml/" + c.file_name, extract_holding({N}));

  const ProgramResult result = scan({dir_.text("xml")});

  EXPECT_EQ(result.exit_code, 0) << result.standard_error;
  EXPECT_EQ(result.standard_output, dir_.text("xml") + "/" + c.printed_name + "\t" + N + "\n");
  // The JSON form gives the name itself, without the added backslashes, because JSON has its own
  // escapes that the parser undoes. The switch is placed after the folder here, which must work
  // too.
  const ProgramResult json = scan({dir_.text("xml"), "--json"});
  EXPECT_EQ(nlohmann::json::parse(json.standard_output)["records"][0]["file_path"],
            dir_.text("xml") + "/" + c.file_name);
}

// The two backslash cases belong together: beside a tab the backslash is doubled, while a\b.xml is
// printed as it is because nothing in that path needs an escape.
INSTANTIATE_TEST_SUITE_P(Cases, ScanEscapeTest,
                         ::testing::Values(EscapeCase{"Tab", "a\tb.xml", "a\\tb.xml"},
                                           EscapeCase{"LineFeed", "a\nb.xml", "a\\nb.xml"},
                                           EscapeCase{"CarriageReturn", "a\rb.xml", "a\\rb.xml"},
                                           EscapeCase{"BackslashBesideATab", "a\\b\t.xml", "a\\\\b\\t.xml"},
                                           EscapeCase{"BackslashAlone", "a\\b.xml", "a\\b.xml"},
                                           EscapeCase{"BlanksAndQuotes", " a \"b\".xml", " a \"b\".xml"}),
                         testing::name_of_case<EscapeCase>);

// Results that cannot be written to standard output (a full disk) are a failure, not success.
struct FullOutputCase {
  const char* name;
  std::vector<std::string> arguments;  // "{dir}" stands for the test's folder
  // Differs by command for the same trouble: scan ends with 1 and run with 2.
  int exit_code;

  friend void PrintTo(const FullOutputCase& c, std::ostream* os) { *os << c.name; }
};

class FullOutputTest : public ScanCommand, public ::testing::WithParamInterface<FullOutputCase> {};

TEST_P(FullOutputTest, EndsWithAnErrorExit) {
  // A write to /dev/full fails as on a disk with no space left, though the file opens normally.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  write_small_tree();
  std::vector<std::string> arguments;
  // Each argument is taken as a copy, so the shared test parameter keeps its placeholder. The 5
  // below is the length of "{dir}".
  for (std::string argument : GetParam().arguments) {
    if (const std::size_t at = argument.find("{dir}"); at != std::string::npos) argument.replace(at, 5, dir_.text());
    arguments.push_back(argument);
  }

  // Called directly and not through scan, since the arguments already begin with their command and
  // the output needs its own target.
  const ProgramResult result = testing::run_program(MORWICK_CLI_PATH, arguments, {}, "/dev/full");

  EXPECT_EQ(result.exit_code, GetParam().exit_code);
  EXPECT_NE(result.standard_error.find("Ошибка: не удалось записать результат\n"), std::string::npos)
      << result.standard_error;
}

INSTANTIATE_TEST_SUITE_P(Cases, FullOutputTest,
                         ::testing::Values(FullOutputCase{"Scan", {"scan", "{dir}/xml"}, 1},
                                           FullOutputCase{"ScanJson", {"scan", "{dir}/xml", "--json"}, 1},
                                           FullOutputCase{
                                               "Run", {"run", "{dir}/xml", "--results", "{dir}/results"}, 2}),
                         testing::name_of_case<FullOutputCase>);

}  // namespace
}  // namespace morwick
