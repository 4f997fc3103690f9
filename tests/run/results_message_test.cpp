/*
 * Checks the text that compose_results_text builds from a RunSummary by joining the expected
 * pieces in the order the text must have them. The string constants hold the shared blocks, and
 * two parameterized suites vary what surrounds them: ResultsTextTest the workbook, list and
 * failure counts, ResultsFindingsTest the lines added after the usual ones. The plain tests at the
 * end fill in a summary step by step for signatures, cancellation and the chosen folder. Nearly
 * all summaries carry the same figures, 12, 7, 9 and 8, so a changed figure has to be changed in
 * kCounts too.
 */
#include "run/results_message.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/case_name.hpp"

namespace morwick {
namespace {

constexpr const char* kSuccess = "✅ Обработка завершена успешно!";
constexpr const char* kWithErrors = "⚠️ Обработка завершена с ошибками";
constexpr const char* kWithWarnings =
    "⚠️ Обработка завершена с предупреждениями";
// Starts with two line breaks and ends with none, so it can be put straight behind any heading and
// leaves a blank line between. 12 and 7 come from the first two fields of SeekerStatistics, 9 and
// 8 from the two RunSummary values after it.
constexpr const char* kCounts =
    "\n"
    "\n"
    "📊 Результаты:\n"
    "• XML файлов обработано: 12\n"
    "• Файлов с номерами: 7\n"
    "• Уникальных кадастровых номеров: 9\n"
    "• Всего файлов скопировано: 8";
// The report line has to stay last: ResultsFindingsTest cuts this text at its last line break to
// get the form without an announced report.
constexpr const char* kFolders =
    "\n"
    "\n"
    "📁 Результаты сохранены в папке 'results':\n"
    "• all_xml_files/ - все найденные файлы\n"
    "• matching_cadastral_files/ - файлы из Excel\n"
    "📋 Создан подробный отчет: processing_report.txt";
// The optional lines bring their own leading line break and no trailing one, so leaving one out of
// a concatenation leaves no gap.
constexpr const char* kFailed1 = "\n⚠️ Файлов не удалось записать: 1";
constexpr const char* kFailed2 = "\n⚠️ Файлов не удалось записать: 2";
constexpr const char* kExcelLines =
    "\n"
    "📊 Excel файл обновлен с дополнительной информацией:\n"
    "• Файлы с найденными номерами\n"
    "• Смежные кадастровые номера из тех же файлов\n"
    "• Кадастровые блоки";

// One operand has to be a std::string, as two const char* values cannot be joined with +.
const std::string kHead = std::string(kSuccess) + kCounts;
const std::string kHeadWithErrors = std::string(kWithErrors) + kCounts;

struct ResultsCase {
  const char* name;
  bool excel_updated;
  std::size_t matching_files_count;
  std::size_t failed_files;
  std::string expected;

  // GoogleTest finds this by argument-dependent lookup and prints the case's name on a failure
  // instead of the bytes of the struct.
  friend void PrintTo(const ResultsCase& c, std::ostream* os) { *os << c.name; }
};

class ResultsTextTest : public ::testing::TestWithParam<ResultsCase> {};

TEST_P(ResultsTextTest, ComposesTheLinesOfItsCase) {
  const ResultsCase& c = GetParam();
  // total_cadastral_numbers and unique_cadastral_numbers of the record are not shown:
  // the unique count is the argument.
  const SeekerStatistics stats{12, 7, 30, 99};
  EXPECT_EQ(compose_results_text(RunSummary{stats, 9, 8, c.excel_updated, c.matching_files_count, c.failed_files}),
            c.expected);
}

// A zero count leaves its line out, and the list count does not depend on the workbook: 3 with
// excel_updated false still gives the list line, while 0 with it true gives none. The order is
// list copies, failed copies, folders, workbook lines. A failed_files above zero also changes the
// heading to kWithErrors, as in FailedCopies with 2.
INSTANTIATE_TEST_SUITE_P(
    Conditions, ResultsTextTest,
    ::testing::Values(ResultsCase{"NoSpreadsheet", false, 0, 0, std::string(kHead) + kFolders},
                      ResultsCase{"ListCopiesWithoutWorkbook", false, 3, 0,
                                  std::string(kHead) + "\n📋 Файлов из Excel списка: 3" + kFolders},
                      ResultsCase{"WorkbookWithoutListCopies", true, 0, 0, std::string(kHead) + kFolders + kExcelLines},
                      ResultsCase{"WorkbookAndListCopies", true, 1, 0,
                                  std::string(kHead) + "\n📋 Файлов из Excel списка: 1" + kFolders + kExcelLines},
                      ResultsCase{"FailedCopies", false, 0, 2, kHeadWithErrors + kFailed2 + kFolders},
                      ResultsCase{"FailedCopiesAndListCopies", false, 3, 1,
                                  kHeadWithErrors + "\n📋 Файлов из Excel списка: 3" + kFailed1 + kFolders}),
    testing::name_of_case<ResultsCase>);

// What a run could not read, write or find comes after the lines every run shows.
struct FindingsCase {
  const char* name;
  RunFindings findings;
  // Goes into the summary and also decides the expected failure line. It is set apart from the
  // findings, so a case that lists a failed file must give the matching count here as well.
  std::size_t failed_files;
  std::string heading;
  std::string added_lines;  // after the usual lines, behind a blank line
  // False drops the last line of kFolders from the expected text, for a run whose report could not
  // be written.
  bool report_announced;

  friend void PrintTo(const FindingsCase& c, std::ostream* os) { *os << c.name; }
};

class ResultsFindingsTest : public ::testing::TestWithParam<FindingsCase> {};

TEST_P(ResultsFindingsTest, AddsItsLinesAfterTheUsualOnes) {
  const FindingsCase& c = GetParam();
  RunSummary summary{{12, 7, 30, 99}, 9, 8, false, 0, c.failed_files, c.findings};
  // The cut at rfind('\n') takes the line break along with the report line, so the shortened text
  // ends with the matching_cadastral_files line and the blank line added later stays a single one.
  const std::string folders =
      c.report_announced ? std::string(kFolders) : std::string(kFolders).substr(0, std::string(kFolders).rfind('\n'));
  const std::string failed = c.failed_files > 0 ? "\n⚠️ Файлов не удалось записать: " +
                                                      std::to_string(c.failed_files)
                                                : "";
  EXPECT_EQ(compose_results_text(summary), c.heading + kCounts + failed + folders + "\n\n" + c.added_lines);
}

// Adjacent literals join into one line. Its beginning is the reason given in the
// NamesChosenWithoutTheRecord case; the part from the colon on is added by the composed text.
constexpr const char* kNamesChosenAfresh =
    "ℹ️ Записи о копиях прежних обработок нет: имена копий "
    "выбраны "
    "заново";

// A list that was read: the column is known and the last value, the problem, is empty. Fields not
// named here keep their defaults, which list_with_cells_passed_over relies on to fill them in
// afterwards.
ListFindings list_of(std::size_t numbers, std::vector<std::string> not_found) {
  return {"список.xlsx", "Кадастровый номер", numbers, std::move(not_found), std::nullopt};
}

// The opposite of list_of: no column, zero numbers and a problem text, which turns the heading
// into kWithWarnings.
ListFindings list_problem(std::string problem) { return {"список.csv", std::nullopt, 0, {}, std::move(problem)}; }

// Two cells without a number and one unreadable cell, so the expected lines say 2 and 1. The texts
// of the cells themselves do not appear in the message, only their counts.
ListFindings list_with_cells_passed_over() {
  ListFindings list = list_of(2, {});
  list.passed_over = {{3, "КН 21:04:0501000:5 (участок)"}, {5, "21:04:0501002:37;21:04:0501000:7"}};
  list.unreadable_cells = {"строка 2, колонка D"};
  return list;
}

// The heading depends on the kind of finding: skipped inputs, numbers not found and leftover
// copies keep kSuccess, a list that gave nothing gives kWithWarnings, and a failed write gives
// kWithErrors. The counts also cover Russian plural forms: 21 номер, 2 номера, 3000 номеров.
// RunFindings is filled by position, so a new field anywhere but at its end shifts these
// initializers. The flag in WorkbookFailure decides whether the advice to close the workbook
// follows the reason.
INSTANTIATE_TEST_SUITE_P(
    Findings, ResultsFindingsTest,
    ::testing::Values(
        FindingsCase{"SkippedInputsKeepTheHeading",
                     {{{"a.zip", "архив обрезан (скачан не полностью?)"}, {"b.xml", "x"}}, {}, {}, {}, {}},
                     0,
                     kSuccess,
                     "⚠️ Пропущено файлов и архивов: 2 (подробно в отчете)",
                     true},
        FindingsCase{"ListNumbersAndColumn",
                     {{}, {}, list_of(3000, {}), {}, {}},
                     0,
                     kSuccess,
                     "📋 Из списка (колонка «Кадастровый номер»): 3000 номеров",
                     true},
        FindingsCase{"ListNumbersNotFound",
                     {{}, {}, list_of(21, {"1:1:111111:1", "1:1:111111:2"}), {}, {}},
                     0,
                     kSuccess,
                     "📋 Из списка (колонка «Кадастровый номер»): 21 номер\n"
                     "🔍 Не найдено в XML файлах: 2 номера из списка (подробно в отчете)",
                     true},
        FindingsCase{"ListCellsWithoutANumberAreCounted",
                     {{}, {}, list_with_cells_passed_over(), {}, {}},
                     0,
                     kSuccess,
                     "📋 Из списка (колонка «Кадастровый номер»): 2 номера\n"
                     "⚠️ В списке ячеек без номера: 2 (подробно в отчете)\n"
                     "⚠️ В списке не прочитано ячеек: 1 (подробно в отчете)",
                     true},
        FindingsCase{
            "ListThatGaveNothingIsAWarning",
            {{}, {}, list_problem("файл не прочитан: это текстовый файл (.csv), а не книга Excel"), {}, {}},
            0,
            kWithWarnings,
            std::string("⚠️ Список «список.csv» не дал ни одного номера: ") +
                "файл не прочитан: это текстовый файл (.csv), а не книга Excel",
            true},
        FindingsCase{
            "WorkbookOpenInAnotherProgram",
            {{},
             {{"/r/updated_cadastral_list.xlsx", "файл занят другой программой"}},
             {},
             WorkbookFailure{"файл занят другой программой", true},
             {}},
            1,
            kWithErrors,
            "⚠️ Обновленный Excel файл не записан: файл занят другой "
            "программой "
            "(возможно, "
            "updated_cadastral_list.xlsx открыт в другой программе: закройте его и начните обработку снова)",
            true},
        FindingsCase{
            "WorkbookOnAFullDisk",
            {{},
             {{"/r/updated_cadastral_list.xlsx", "нет места на диске"}},
             {},
             WorkbookFailure{"нет места на диске", false},
             {}},
            1,
            kWithErrors,
            "⚠️ Обновленный Excel файл не записан: нет места на диске",
            true},
        FindingsCase{"CopiesLeftByEarlierRuns",
                     {{}, {}, {}, {}, {}, {}, {{"all_xml_files/a.xml", "копия документа a.xml"}, {"notes.txt", ""}}},
                     0,
                     kSuccess,
                     "📁 Осталось от прежних обработок: 2 файла (подробно в отчете)",
                     true},
        FindingsCase{"NamesChosenWithoutTheRecord",
                     {{}, {}, {}, {}, {}, {}, {}, "Записи о копиях прежних обработок нет"},
                     0,
                     kSuccess,
                     kNamesChosenAfresh,
                     true},
        FindingsCase{"ReportNotWrittenIsNotAnnounced",
                     {{}, {{"/r/processing_report.txt", "нет доступа"}}, {}, {}, "нет доступа"},
                     1,
                     kWithErrors,
                     "⚠️ Отчет processing_report.txt не записан: нет доступа",
                     false}),
    testing::name_of_case<FindingsCase>);

// The valid signatures are counted under the files made, and those that are not warned of
// among the findings; a run without signatures says nothing of them.
TEST(ResultsText, CountsTheSignaturesAndWarnsOfThoseNotValid) {
  RunSummary summary{SeekerStatistics{12, 7, 30, 99}, 9, 8};
  // The search is for the stem, so it would catch both the line that counts valid signatures and
  // the warning about the others.
  EXPECT_EQ(compose_results_text(summary).find("Подпис"), std::string::npos);

  summary.findings.signatures = {3, 0, {}};
  std::string text = compose_results_text(summary);
  EXPECT_TRUE(text.ends_with("\n📋 Создан подробный отчет: processing_report.txt\n🔏 Подписи: 3 действительны")) << text;

  // One document carries two bad signatures and the warning says 2, so signatures are counted and
  // not documents.
  summary.findings.signatures = {0, 2, {{"a.xml", {{"a.xml.sig", "не читается"}, {"a_xml.sig", "не читается"}}}}};
  text = compose_results_text(summary);
  const std::string warning =
      "⚠️ Подпись не соответствует документу: 2 (подробно в отчете)";
  // The count line stays even with 0 valid, because there were signatures to check; the warning
  // follows behind a blank line as the findings do.
  EXPECT_TRUE(text.ends_with("\n🔏 Подписи: 0 действительны\n\n" + warning)) << text;
  // Signatures that do not match leave the success heading as it is.
  EXPECT_TRUE(text.starts_with("✅ Обработка завершена успешно!\n")) << text;
}

TEST(ResultsText, CancelledRunSaysSoFirstAndTheFolderComesLast) {
  RunSummary summary{SeekerStatistics{12, 7, 30, 99}, 9, 8};
  summary.cancelled = true;
  summary.results_directory = "/home/инженер/результаты";
  const std::string text = compose_results_text(summary);
  const std::string head = kHead;
  std::string folders = kFolders;
  folders.replace(folders.find("'results'"), 9, "'результаты'");
  // head.substr from the first line break drops the success heading and keeps the counts, so the
  // cancellation line takes its place. The 9 above is the length of 'results' with its quotes.
  EXPECT_EQ(text, "Обработка прервана пользователем" + head.substr(head.find('\n')) + folders +
                      "\n📂 Папка результатов: /home/инженер/результаты");
}

// An empty directory falls back to 'results'; otherwise the last component of the path is named,
// spaces and Cyrillic included. The closing quote, colon and line break in the search make sure
// that nothing follows the name.
TEST(ResultsText, NamesTheResultsFolderTheUserChose) {
  RunSummary summary{SeekerStatistics{12, 7, 30, 99}, 9, 8};
  for (const auto& [chosen, named] : std::vector<std::pair<std::string, std::string>>{
           {"", "'results'"}, {"/opt/morwick/results", "'results'"}, {"/home/инженер/выдача 2024", "'выдача 2024'"}}) {
    summary.results_directory = chosen;
    EXPECT_NE(compose_results_text(summary).find("📁 Результаты сохранены в папке " + named + ":\n"), std::string::npos)
        << chosen;
  }
}

}  // namespace
}  // namespace morwick
