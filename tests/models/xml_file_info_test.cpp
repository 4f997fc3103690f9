/*
 * Tests how an XMLFileInfo gets cadastral numbers out of one file and what it keeps afterwards.
 * extract_cadastral_numbers does everything in one call, while read_cadastral_numbers only returns
 * an outcome, which store_outcome then takes in, reporting a failure. TempDir supplies the files,
 * and DiagnosticCapture collects the error lines, so it is created before the call it watches. The
 * cases separate a missing file, which is silent, from a failed one, which gives one line; numbers
 * stored earlier survive both.
 */
#include "models/xml_file_info.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/diagnostics.hpp"
#include "support/case_name.hpp"
#include "support/temp_dir.hpp"
#include "support/unprivileged.hpp"
#include "support/windows_skip.hpp"
#include "text/cadastral_number.hpp"

namespace morwick {
namespace {

namespace fs = std::filesystem;
using morwick::testing::TempDir;

const std::string N = "21:04:0501002:37";

// The path does not exist, so a constructor that opened the file would have nothing to read. The
// description shows only the file name, not the folders.
TEST(XmlFileInfoTest, ConstructionTouchesNoFile) {
  const XMLFileInfo info("/no/such/dir/выписка.xml");
  EXPECT_EQ(info.file_path_text(), "/no/such/dir/выписка.xml");
  EXPECT_TRUE(info.cadastral_numbers().empty());
  EXPECT_EQ(info.to_string(), "XML файл: выписка.xml, номеров: 0");
}

TEST(XmlFileInfoTest, ExtractionStoresAndReturnsTheNumbers) {
  TempDir dir;
  // One number sits in an attribute and the other in an element's text; both are collected, which
  // makes the count 2.
  dir.write("a.xml", "<r CadastralNumber='21:04:0501002:38'><cad_number>21:04:0501002:37</cad_number></r>");
  XMLFileInfo info(dir.text("a.xml"));
  DiagnosticCapture diagnostics;
  const NumberSet expected{N, "21:04:0501002:38"};
  EXPECT_EQ(info.extract_cadastral_numbers(), expected);
  EXPECT_EQ(info.cadastral_numbers(), expected);
  EXPECT_EQ(info.to_string(), "XML файл: a.xml, номеров: 2");
  EXPECT_TRUE(diagnostics.lines().empty());
}

// A successful reading that finds nothing replaces the stored numbers with an empty set, unlike a
// missing or failed file, which leaves them alone.
TEST(XmlFileInfoTest, EachExtractionReadsTheFileAnew) {
  TempDir dir;
  dir.write("a.xml", "<r>21:04:0501002:37</r>");
  XMLFileInfo info(dir.text("a.xml"));
  info.extract_cadastral_numbers();
  dir.write("a.xml", "<r>no numbers now</r>");
  EXPECT_TRUE(info.extract_cadastral_numbers().empty());
  EXPECT_TRUE(info.cadastral_numbers().empty());
}

// The returned set and the stored one differ here: the call returns an empty set, while the number
// from the first reading stays in the object.
TEST(XmlFileInfoTest, MissingFileGivesNothingAndKeepsTheNumbers) {
  TempDir dir;
  dir.write("a.xml", "<r>21:04:0501002:37</r>");
  XMLFileInfo info(dir.text("a.xml"));
  info.extract_cadastral_numbers();
  fs::remove(dir.path() / "a.xml");
  // Created after the first extraction, so it covers only the reading of the missing file.
  DiagnosticCapture diagnostics;
  EXPECT_TRUE(info.extract_cadastral_numbers().empty());
  EXPECT_EQ(info.cadastral_numbers(), NumberSet{N});
  EXPECT_TRUE(diagnostics.lines().empty());
}

TEST(XmlFileInfoTest, BrokenLinkCountsAsMissing) {
  MORWICK_SKIP_ON_WINDOWS(testing::kNoSymbolicLinks);
  TempDir dir;
  // The target "gone.xml" is never made, so the link exists but leads nowhere.
  fs::create_symlink(dir.path() / "gone.xml", dir.path() / "link.xml");
  XMLFileInfo info(dir.text("link.xml"));
  DiagnosticCapture diagnostics;
  EXPECT_TRUE(info.extract_cadastral_numbers().empty());
  EXPECT_TRUE(diagnostics.lines().empty());
}

TEST(XmlFileInfoTest, FailureWritesOneLineAndKeepsTheNumbers) {
  TempDir dir;
  dir.write("a.xml", "<r>21:04:0501002:37</r>");
  XMLFileInfo info(dir.text("a.xml"));
  info.extract_cadastral_numbers();
  // The element a is never closed, so parsing fails at the end tag of r. The number ending in 38
  // comes before that point and still must not be returned or stored.
  dir.write("a.xml", "<r><a>21:04:0501002:38</r>");
  DiagnosticCapture diagnostics;
  EXPECT_TRUE(info.extract_cadastral_numbers().empty());
  EXPECT_EQ(info.cadastral_numbers(), NumberSet{N});
  const std::vector<std::string> lines = diagnostics.lines();
  ASSERT_EQ(lines.size(), 1u);
  const std::string prefix = "Ошибка при обработке файла " + dir.text("a.xml") + ": ";
  EXPECT_EQ(lines[0].substr(0, prefix.size()), prefix);
  // Looks for the XML parser's message anywhere in the line, so details around it may vary.
  EXPECT_NE(lines[0].find("Opening and ending tag mismatch"), std::string::npos) << lines[0];
}

// One file content that cannot be parsed. PrintTo makes GoogleTest show the case's name in its
// reports instead of the raw bytes of the struct.
struct FailingFileCase {
  const char* name;
  std::string content;

  friend void PrintTo(const FailingFileCase& c, std::ostream* os) { *os << c.name; }
};

class FailingFileTest : public ::testing::TestWithParam<FailingFileCase> {};

TEST_P(FailingFileTest, GivesTheDiagnosticAndAnEmptySet) {
  TempDir dir;
  dir.write("bad.xml", GetParam().content);
  XMLFileInfo info(dir.text("bad.xml"));
  DiagnosticCapture diagnostics;
  EXPECT_TRUE(info.extract_cadastral_numbers().empty());
  ASSERT_EQ(diagnostics.lines().size(), 1u);
  // rfind with position 0 can match only at the start of the line, so this is a prefix test; the
  // reason after the prefix is left open.
  EXPECT_EQ(diagnostics.lines()[0].rfind("Ошибка при обработке файла " + dir.text("bad.xml") + ": ", 0), 0u);
}

// No content, text without a root element, and crossed tags. The second case is a well-formed
// number, yet it gives nothing, because numbers are taken only from a document that parses.
INSTANTIATE_TEST_SUITE_P(Files, FailingFileTest,
                         ::testing::Values(FailingFileCase{"empty", ""}, FailingFileCase{"not_xml", "21:04:0501002:37"},
                                           FailingFileCase{"wrong_nesting", "<a><b></a></b>"}),
                         testing::name_of_case<FailingFileCase>);

// The path exists but cannot be read as a file, so it counts as a failure with a diagnostic, not
// as a missing file.
TEST(XmlFileInfoTest, DirectoryNamedLikeAnXmlFileFailsWithTheSystemsText) {
  TempDir dir;
  dir.make_dir("folder.xml");
  XMLFileInfo info(dir.text("folder.xml"));
  DiagnosticCapture diagnostics;
  EXPECT_TRUE(info.extract_cadastral_numbers().empty());
  ASSERT_EQ(diagnostics.lines().size(), 1u);
#ifdef _WIN32
  // Windows words this failure its own way; the line names the file all the same.
  EXPECT_TRUE(diagnostics.lines()[0].starts_with("Ошибка при обработке файла " + dir.text("folder.xml") + ": "));
#else
  EXPECT_EQ(diagnostics.lines()[0], "Ошибка при обработке файла " + dir.text("folder.xml") + ": Is a directory");
#endif
}

TEST(XmlFileInfoTest, UnreadableFileFailsWithTheSystemsText) {
  TempDir dir;
  const fs::path file = dir.write("locked.xml", "<r>21:04:0501002:37</r>");
  fs::permissions(file, fs::perms::none);
  // Root reads every file, so the reading happens in a child without that privilege.
  const std::optional<std::string> outcome = testing::run_unprivileged([&] {
    XMLFileInfo info(dir.text("locked.xml"));
    DiagnosticCapture diagnostics;
    const bool empty = info.extract_cadastral_numbers().empty();
    const std::vector<std::string> lines = diagnostics.lines();
    return std::string(empty ? "empty" : "numbers") + "|" +
           (lines.size() == 1 ? lines[0] : "lines: " + std::to_string(lines.size()));
  });
  // No value means the privilege could not be dropped, in which case the test has nothing to
  // judge.
  if (!outcome) GTEST_SKIP() << "cannot drop privileges here";
  EXPECT_EQ(*outcome, "empty|Ошибка при обработке файла " + dir.text("locked.xml") + ": Permission denied");
}

// A link loop leads to no file, as for the walk: a missing file, without a diagnostic.
TEST(XmlFileInfoTest, LinkLoopIsAMissingFile) {
  MORWICK_SKIP_ON_WINDOWS(testing::kNoSymbolicLinks);
  TempDir dir;
  // The link names itself as its target, so following it never reaches a file.
  fs::create_symlink(dir.path() / "loop.xml", dir.path() / "loop.xml");
  XMLFileInfo info(dir.text("loop.xml"));
  CadastralNumberSearch search;
  DiagnosticCapture diagnostics;
  EXPECT_EQ(info.read_cadastral_numbers(search).status, ExtractionOutcome::Status::file_missing);
  EXPECT_TRUE(diagnostics.lines().empty());
}

// Reading and reporting are separate steps: the error travels inside the outcome, and the line is
// written only when the outcome is stored. The outcome is moved from there, so it is checked
// beforehand.
TEST(XmlFileInfoTest, ReadingWritesNoDiagnosticUntilTheOutcomeIsStored) {
  TempDir dir;
  dir.write("bad.xml", "<r>");
  XMLFileInfo info(dir.text("bad.xml"));
  CadastralNumberSearch search;
  DiagnosticCapture diagnostics;
  ExtractionOutcome outcome = info.read_cadastral_numbers(search);
  EXPECT_EQ(outcome.status, ExtractionOutcome::Status::failed);
  EXPECT_FALSE(outcome.error.empty());
  EXPECT_TRUE(diagnostics.lines().empty());
  info.store_outcome(std::move(outcome));
  EXPECT_EQ(diagnostics.lines().size(), 1u);
}

// Reads 40 files on four threads. Each thread has its own search object, and no two threads touch
// the same file or outcome.
TEST(XmlFileInfoTest, FilesAreReadConcurrentlyWithOneSearchPerThread) {
  TempDir dir;
  std::vector<XMLFileInfo> files;
  for (int i = 0; i < 40; ++i) {
    const std::string name = std::to_string(i) + ".xml";
    const std::string content =
        i % 5 == 4 ? "<r>" : "<r><cad_number>21:04:0501002:" + std::to_string(i) + "</cad_number></r>";
    dir.write(name, content);
    files.emplace_back(dir.text(name));
  }
  // Sized in advance, so the threads write to separate elements without a lock and the vector
  // never reallocates under them.
  std::vector<ExtractionOutcome> outcomes(files.size());
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      CadastralNumberSearch search;
      // Thread 1, for example, takes files 1, 5, 9 and so on up to 37.
      for (std::size_t i = t; i < files.size(); i += 4) outcomes[i] = files[i].read_cadastral_numbers(search);
    });
  }
  // All threads must have ended before the outcomes are read below.
  for (std::thread& thread : threads) thread.join();
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (i % 5 == 4) {
      EXPECT_EQ(outcomes[i].status, ExtractionOutcome::Status::failed) << i;
    } else {
      EXPECT_EQ(outcomes[i].status, ExtractionOutcome::Status::extracted) << i;
      EXPECT_EQ(outcomes[i].numbers, NumberSet{"21:04:0501002:" + std::to_string(i)}) << i;
    }
  }
}

// The text is optional because an absent value and an empty one are separate cases, though both
// are invalid.
struct ValidityCase {
  const char* name;
  std::optional<std::string> text;
  bool valid;

  friend void PrintTo(const ValidityCase& c, std::ostream* os) { *os << c.name; }
};

class ValidNumberTest : public ::testing::TestWithParam<ValidityCase> {};

TEST_P(ValidNumberTest, TestsTheTrimmedText) {
  const std::optional<std::string>& text = GetParam().text;
  // The view refers to the string held by the test parameter, which outlives the call; an absent
  // text stays absent instead of becoming an empty view.
  const std::optional<std::string_view> view = text ? std::optional<std::string_view>(*text) : std::nullopt;
  EXPECT_EQ(XMLFileInfo::_is_valid_cadastral_number(view), GetParam().valid);
}

// Trimming removes the no-break space, line ends and the separators 0x1C and 0x1F, but not the
// zero-width space, which makes the number invalid. What remains has to be a number as a whole, so
// " (old)" after it is refused.
INSTANTIATE_TEST_SUITE_P(Texts, ValidNumberTest,
                         ::testing::Values(ValidityCase{"absent", std::nullopt, false},
                                           ValidityCase{"empty", std::string(), false}, ValidityCase{"plain", N, true},
                                           ValidityCase{"surrounded_by_space", "\u00A0 " + N + "\n\n", true},
                                           ValidityCase{"information_separator", "\x1f" + N + "\x1c", true},
                                           ValidityCase{"zero_width_space", "\u200B" + N, false},
                                           ValidityCase{"trailing_text", N + " (old)", false}),
                         testing::name_of_case<ValidityCase>);

}  // namespace
}  // namespace morwick
