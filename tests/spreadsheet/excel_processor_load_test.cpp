// ExcelProcessor's load: the column detection, the extraction, the format test, the
// statistics and the diagnostic lines.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <ostream>

#include "diagnostics.hpp"
#include "excel_processor.hpp"
#include "support/case_name.hpp"
#include "support/temp_dir.hpp"
#include "xlsx_package.hpp"

namespace morwick::testing {
namespace {

const std::string kN37 = "21:04:0501002:37";
const std::string kN4 = "21:04:0501002:4";
const std::string kN5 = "21:04:0501002:5";
// A default ListCell stands for an empty cell in the rows below.
const ListCell kMissing{};

struct DetectionCase {
  const char* name;
  ListRows rows;  // the first row holds the labels
  // Empty when no column may be chosen, and then the load itself must return false.
  std::optional<std::string> column;
  NumberSet numbers;

  friend void PrintTo(const DetectionCase& c, std::ostream* os) { *os << c.name; }
};

class ColumnDetection : public ::testing::TestWithParam<DetectionCase> {};

// The list goes through a real file, so the writing helper, the reader and the processor all take
// part. Success means that a column was chosen, not that numbers were found: a keyword column with
// an empty set still loads and reports 0.
TEST_P(ColumnDetection, ChoosesColumnAndExtractsNumbers) {
  const DetectionCase& c = GetParam();
  TempDir dir;
  write_list(dir.path() / "list.xlsx", c.rows);
  ExcelProcessor processor(dir.text("list.xlsx"));
  DiagnosticCapture capture;
  EXPECT_EQ(processor.load_excel_file(), c.column.has_value());
  EXPECT_EQ(processor.cadastral_column(), c.column);
  EXPECT_EQ(processor.get_cadastral_numbers(), c.numbers);
  // The count is the size of the set, so it tells distinct numbers, not rows:
  // RepeatedNumbersGiveOneEntry has four rows and reports 2.
  const std::string expected_line =
      c.column ? "Загружено " + std::to_string(c.numbers.size()) + " кадастровых номеров из Excel"
               : "Не найдена колонка с кадастровыми номерами в Excel файле";
  // The whole list is compared, so an extra diagnostic line fails the case as well.
  EXPECT_EQ(capture.lines(), std::vector<std::string>{expected_line});
}

// Labels are tried first, and a keyword there settles the choice without a look at the values.
// Otherwise a column needs at least half of its first five non-missing values well formed: 2 of 5
// fails even with a good sixth value, while 3 of 5 and 2 of 4 pass. In
// SamplesAreTheFirstFiveNonMissing the samples give 3 of 5; were empty cells counted, the first
// five rows would give 2 of 5 and the column would be lost.
INSTANTIATE_TEST_SUITE_P(
    Lists, ColumnDetection,
    ::testing::Values(
        DetectionCase{
            "KeywordAfterLowerCasing", {{"Участок", "КАДАСТРОВЫЙ НОМЕР"}, {"x", kN37}}, "КАДАСТРОВЫЙ НОМЕР", {kN37}},
        DetectionCase{
            "KeywordAsPlainSubstring", {{"Участок", "Номер телефона"}, {kN37, "+7 900"}}, "Номер телефона", {}},
        DetectionCase{"EnglishKeywordSubstring", {{"Участок", "Decade"}, {kN37, kN4}}, "Decade", {kN4}},
        DetectionCase{"KeywordKnInsideAWord", {{"Участок", "Окно"}, {kN37, kN4}}, "Окно", {kN4}},
        // A keyword column wins over a column of numbers: the list yields none, yet loads.
        DetectionCase{"KeywordWinsOverBetterColumn",
                      {{"Участок", "Номер п/п"}, {kN37, 1.0}, {kN4, 2.0}, {kN5, 3.0}},
                      "Номер п/п",
                      {}},
        DetectionCase{"FiveSamplesTwoWellFormedNotEnough",
                      {{"A", "B"}, {kN37, "x"}, {kN4, "x"}, {"a", "x"}, {"b", "x"}, {"c", "x"}, {kN5, "x"}},
                      std::nullopt,
                      {}},
        DetectionCase{"FiveSamplesThreeWellFormed", {{"A"}, {kN37}, {"a"}, {kN4}, {"b"}, {kN5}}, "A", {kN37, kN4, kN5}},
        DetectionCase{"FourSamplesTwoWellFormed", {{"A"}, {kN37}, {"a"}, {kN4}, {"b"}}, "A", {kN37, kN4}},
        DetectionCase{"SamplesAreTheFirstFiveNonMissing",
                      {{"A"}, {kMissing}, {kN37}, {kMissing}, {kN4}, {"a"}, {kN5}, {"b"}, {"c"}},
                      "A",
                      {kN37, kN4, kN5}},
        // Untrimmed in the sample pass, trimmed in the extraction.
        DetectionCase{
            "LeadingBlankFailsSampleButExtractionTrims",
            {{"A", "Кадастровый номер"}, {" " + kN37, " " + kN37}, {kN4, "\u00A0" + kN4 + "\u3000"}, {"a", kMissing}},
            "Кадастровый номер",
            {kN37, kN4}},
        DetectionCase{
            "TrailingBlankOrCarriageReturnFailsSample", {{"A", "B"}, {kN37 + " ", kN37 + "\r\n"}}, std::nullopt, {}},
        DetectionCase{"TrailingLineFeedPassesBoth", {{"A"}, {kN37 + "\n"}}, "A", {kN37}},
        DetectionCase{"CarriageReturnLineFeedOnlyInExtraction",
                      {{"A", "Номер"}, {kN37 + "\r\n", kN37 + "\r\n"}},
                      "Номер",
                      {kN37}},
        DetectionCase{
            "RepeatedNumbersGiveOneEntry", {{"Кадастр"}, {kN37}, {kN37}, {kN4}, {kN37}}, "Кадастр", {kN37, kN4}},
        DetectionCase{
            "NumericLabelZeroIsChosenLikeAnyOther", {{"Участок", 0.0}, {"x", kN37}, {"y", kN4}}, "0", {kN37, kN4}},
        DetectionCase{"CellsWithOtherTextAreNotNumbers",
                      {{"Кадастровый номер"}, {"КН " + kN37}, {kN37 + ", " + kN4}, {"21:04:05010:37"}, {kN5}},
                      "Кадастровый номер",
                      {kN5}},
        DetectionCase{"WorksheetWithoutColumns", {}, std::nullopt, {}},
        // An updated workbook given back as the list: the added columns hold numbers of
        // the files, never the user's list, whatever their labels or values.
        DetectionCase{"AddedColumnsNeverChosenByKeyword",
                      {{"КН", "Найденные файлы", "Смежные кадастровые номера", "Кадастровый блок"},
                       {kN37, "a.xml", kN4, "21:04:0501002"}},
                      "КН",
                      {kN37}},
        DetectionCase{"AddedColumnsNeverChosenBySamples",
                      {{"Смежные кадастровые номера", "Список"}, {kN4, kN37}, {kN37, kN4}},
                      "Список",
                      {kN37, kN4}},
        DetectionCase{
            "OnlyAddedColumns", {{"Найденные файлы", "Смежные кадастровые номера"}, {"a.xml", kN4}}, std::nullopt, {}}),
    testing::name_of_case<DetectionCase>);

// Writes the rows as a list and returns the processor after its load. The result of the load is
// dropped on purpose, so that lists without a usable column can be passed too, and the capture
// keeps the diagnostic lines out of the test output. The caller owns the directory, which needs to
// be a fresh one for each list.
ExcelProcessor loaded(const TempDir& dir, const ListRows& rows) {
  write_list(dir.path() / "list.xlsx", rows);
  ExcelProcessor processor(dir.text("list.xlsx"));
  DiagnosticCapture quiet;
  processor.load_excel_file();
  return processor;
}

// The common layout "Номер п/п | Кадастровый номер": the row-number column held a keyword
// first and won, and the list yielded nothing.
TEST(ColumnDetectionRegression, KeywordPassPrefersCadastralLabelOverRowNumberColumn) {
  TempDir dir;
  const ExcelProcessor processor =
      loaded(dir, {{"Номер п/п", "Кадастровый номер", "Адрес"}, {1.0, kN37, "a"}, {2.0, kN4, "b"}});
  EXPECT_EQ(processor.cadastral_column(), "Кадастровый номер");
  EXPECT_EQ(processor.get_cadastral_numbers(), (NumberSet{kN37, kN4}));
  // Without a label naming cadastral numbers, the first label with any keyword still counts.
  TempDir other;
  // "КН" holds a keyword as well, but it does not rank above "Number" as the full label does, so
  // the order from left to right decides. The two columns hold different numbers, yet only the
  // label is checked.
  EXPECT_EQ(loaded(other, {{"Адрес", "Number", "КН"}, {"a", kN37, kN4}}).cadastral_column(), "Number");
}

// An empty column before the real one had "0 of 0" samples, counted as at least half,
// and won: the list silently yielded nothing.
TEST(ColumnDetectionRegression, SamplePassSkipsColumnWithoutValues) {
  // None of the three labels holds a keyword, so the samples must decide: "Участок" has 0 of 2
  // well formed, "Пусто" has no sample at all, and "Список" has 2 of 2.
  TempDir dir;
  const ExcelProcessor processor =
      loaded(dir, {{"Участок", "Пусто", "Список"}, {"a", kMissing, kN37}, {"b", kMissing, kN4}});
  EXPECT_EQ(processor.cadastral_column(), "Список");
  EXPECT_EQ(processor.get_cadastral_numbers(), (NumberSet{kN37, kN4}));
  // Labels without data rows: no column has a sample, so none is chosen.
  TempDir labels_only;
  EXPECT_EQ(loaded(labels_only, {{"Участок", "Список"}}).cadastral_column(), std::nullopt);
}

TEST(ExcelProcessorLoad, NothingAtPathCallsNoReader) {
  TempDir dir;
  ExcelProcessor processor(dir.text("absent.xlsx"));
  DiagnosticCapture capture;
  EXPECT_FALSE(processor.load_excel_file());
  EXPECT_EQ(capture.lines(), std::vector<std::string>{"Excel файл " + dir.text("absent.xlsx") + " не найден"});
  EXPECT_TRUE(processor.get_cadastral_numbers().empty());
  EXPECT_FALSE(processor.table().has_value());
  EXPECT_FALSE(processor.get_statistics().has_value());
}

TEST(ExcelProcessorLoad, UnreadableFileGivesFailureLineAndKeepsEarlierState) {
  TempDir dir;
  write_list(dir.path() / "list.xlsx", {{"Кадастровый номер"}, {kN37}});
  ExcelProcessor processor(dir.text("list.xlsx"));
  DiagnosticCapture capture;
  ASSERT_TRUE(processor.load_excel_file());
  // The path stays the same and still leads to a regular file, so the second load gets as far as
  // reading before it fails.
  dir.write("list.xlsx", "not a workbook");
  EXPECT_FALSE(processor.load_excel_file());
  EXPECT_EQ(capture.lines().back(),
            "Ошибка при загрузке Excel файла: это не книга .xls (нет заголовка составного файла OLE)");
  EXPECT_EQ(processor.get_cadastral_numbers(), NumberSet{kN37});
  EXPECT_TRUE(processor.table().has_value());
}

// A pipe or a device would make the reader wait for bytes forever, with the run's lock held.
TEST(ExcelProcessorLoad, NotARegularFileIsRefusedAtOnce) {
  TempDir dir;
  dir.make_dir("folder.xlsx");
  std::vector<std::pair<std::string, std::string>> cases = {
      {dir.text("folder.xlsx"), "Ошибка при загрузке Excel файла: по этому пути папка, а не книга"}};
#ifndef _WIN32
  // Nothing ever opens the other end of this pipe, so a plain open for reading would block and the
  // test would hang instead of failing. The type of the file therefore has to be checked before it
  // is opened.
  ASSERT_EQ(::mkfifo(dir.text("list.xlsx").c_str(), 0600), 0);
  const std::string not_a_file =
      "Ошибка при загрузке Excel файла: по этому пути не обычный файл (канал, устройство или сокет), а не книга";
  cases.emplace_back(dir.text("list.xlsx"), not_a_file);
  // Reading this device would end at once with no bytes, so the expected line shows that it is
  // refused by its type and not by its content.
  cases.emplace_back("/dev/null", not_a_file);
#endif
  for (const auto& [path, line] : cases) {
    ExcelProcessor processor(path);
    DiagnosticCapture capture;
    EXPECT_FALSE(processor.load_excel_file()) << path;
    EXPECT_EQ(capture.lines(), std::vector<std::string>{line}) << path;
  }
}

// The worksheet has six data rows but three numbers: 21:04:0501002:37 stands there twice, two
// cells hold other text, and 21:04:0501002:4 has blanks around it that the extraction trims. Its
// first label, "Номер п/п", holds a keyword too and must lose to "Кадастровый номер".
TEST(ExcelProcessorLoad, ReadsOnlyTheFirstWorksheetOfARealWorkbook) {
  ExcelProcessor processor(std::string(MORWICK_TEST_DATA_DIR) + "/list_libreoffice.xlsx");
  DiagnosticCapture capture;
  ASSERT_TRUE(processor.load_excel_file());
  // The second worksheet holds 77:01:0001001:1, which is not seen.
  EXPECT_EQ(processor.get_cadastral_numbers(), (NumberSet{kN37, kN4, kN5}));
  EXPECT_EQ(capture.lines(), std::vector<std::string>{"Загружено 3 кадастровых номеров из Excel"});
  const auto statistics = processor.get_statistics();
  ASSERT_TRUE(statistics);
  EXPECT_EQ(
      *statistics,
      (ExcelStatistics{
          6, "Кадастровый номер", 3, {"Номер п/п", "Кадастровый номер", "Адрес", "Дата", "Площадь", "Проверено"}}));
}

TEST(ExcelProcessorLoad, ReturnedNumbersAreACopy) {
  TempDir dir;
  ExcelProcessor processor = loaded(dir, {{"Кадастровый номер"}, {kN37}});
  // One insert and one erase, so that a shared set would show in either direction.
  NumberSet numbers = processor.get_cadastral_numbers();
  numbers.insert(kN4);
  numbers.erase(kN37);
  EXPECT_EQ(processor.get_cadastral_numbers(), NumberSet{kN37});
}

// The test of a single text is stricter than the extraction, which trims first. One line feed at
// the very end is let through, but a second one, a carriage return or a blank on either side is
// not. The sample pass depends on this difference.
TEST(ExcelProcessor, FormatTestIsUntrimmed) {
  EXPECT_TRUE(ExcelProcessor::_is_cadastral_number_format(kN37));
  EXPECT_TRUE(ExcelProcessor::_is_cadastral_number_format(kN37 + "\n"));
  // These are the digits of 21:04:0501002:37 in another script, so a match on ASCII 0 to 9 alone
  // would fail here.
  EXPECT_TRUE(ExcelProcessor::_is_cadastral_number_format("٢١:٠٤:٠٥٠١٠٠٢:٣٧"));  // Arabic-Indic digits
  for (const std::string& text :
       {" " + kN37, kN37 + " ", kN37 + "\r\n", kN37 + "\n\n", std::string("21:04:05010:37"), std::string()}) {
    EXPECT_FALSE(ExcelProcessor::_is_cadastral_number_format(text)) << text;
  }
}

}  // namespace
}  // namespace morwick::testing
