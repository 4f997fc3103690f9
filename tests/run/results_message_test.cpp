#include "results_message.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/case_name.hpp"

namespace morwick {
namespace {

constexpr const char* kHead =
    "✅ Обработка завершена успешно!\n"
    "\n"
    "📊 Результаты:\n"
    "• XML файлов обработано: 12\n"
    "• Файлов с номерами: 7\n"
    "• Уникальных кадастровых номеров: 9\n"
    "• Всего файлов скопировано: 8";
constexpr const char* kFolders =
    "\n"
    "\n"
    "📁 Результаты сохранены в папке 'results':\n"
    "• all_xml_files/ - все найденные файлы\n"
    "• matching_cadastral_files/ - файлы из Excel\n"
    "📋 Создан подробный отчет: processing_report.txt";
constexpr const char* kFailed1 = "\n⚠️ Файлов не удалось записать: 1";
constexpr const char* kFailed2 = "\n⚠️ Файлов не удалось записать: 2";
constexpr const char* kExcelLines =
    "\n"
    "📊 Excel файл обновлен с дополнительной информацией:\n"
    "• Файлы с найденными номерами\n"
    "• Смежные кадастровые номера из тех же файлов\n"
    "• Кадастровые блоки";

struct ResultsCase {
  const char* name;
  bool excel_updated;
  std::size_t matching_files_count;
  std::size_t failed_files;
  std::string expected;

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

INSTANTIATE_TEST_SUITE_P(
    Conditions, ResultsTextTest,
    ::testing::Values(ResultsCase{"NoSpreadsheet", false, 0, 0, std::string(kHead) + kFolders},
                      ResultsCase{"ListCopiesWithoutWorkbook", false, 3, 0,
                                  std::string(kHead) + "\n📋 Файлов из Excel списка: 3" + kFolders},
                      ResultsCase{"WorkbookWithoutListCopies", true, 0, 0, std::string(kHead) + kFolders + kExcelLines},
                      ResultsCase{"WorkbookAndListCopies", true, 1, 0,
                                  std::string(kHead) + "\n📋 Файлов из Excel списка: 1" + kFolders + kExcelLines},
                      ResultsCase{"FailedCopies", false, 0, 2, std::string(kHead) + kFailed2 + kFolders},
                      ResultsCase{"FailedCopiesAndListCopies", false, 3, 1,
                                  std::string(kHead) + "\n📋 Файлов из Excel списка: 3" + kFailed1 + kFolders}),
    testing::name_of_case<ResultsCase>);

TEST(ResultsText, CancelledRunSaysSoFirstAndTheFolderComesLast) {
  RunSummary summary{SeekerStatistics{12, 7, 30, 99}, 9, 8};
  summary.cancelled = true;
  summary.results_directory = "/home/инженер/результаты";
  const std::string text = compose_results_text(summary);
  const std::string head = kHead;
  EXPECT_EQ(text, "Обработка прервана пользователем" + head.substr(head.find('\n')) + kFolders +
                      "\n📂 Папка результатов: /home/инженер/результаты");
}

}  // namespace
}  // namespace morwick
