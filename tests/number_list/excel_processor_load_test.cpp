// ExcelProcessor's load: the column detection, the extraction, the format test, the
// statistics and the diagnostic lines.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <ostream>

#include "number_list/excel_processor.hpp"
#include "platform/diagnostics.hpp"
#include "support/case_name.hpp"
#include "support/temp_dir.hpp"
#include "xlsx_package.hpp"

namespace morwick::testing {
namespace {

// The three numbers share one block and differ in the last part alone. As strings they sort as 37,
// 4, 5, since the digits are compared one by one.
const std::string kN37 = "21:04:0501002:37";
const std::string kN4 = "21:04:0501002:4";
const std::string kN5 = "21:04:0501002:5";
// A cell without a value. It keeps its place in the row, so the cells after it stay under their
// own labels.
const ListCell kMissing{};

// One list and what a load of it must give. The column is empty when no column may be chosen, and
// then the load itself must fail. The numbers are a set, so a number repeated in the rows is
// expected once.
struct DetectionCase {
  const char* name;
  ListRows rows;  // the first row holds the labels
  std::optional<std::string> column;
  NumberSet numbers;

  // GoogleTest finds this by argument-dependent lookup. Without it a failing case would be printed
  // as the raw bytes of the struct.
  friend void PrintTo(const DetectionCase& c, std::ostream* os) { *os << c.name; }
};

class ColumnDetection : public ::testing::TestWithParam<DetectionCase> {};

TEST_P(ColumnDetection, ChoosesColumnAndExtractsNumbers) {
  const DetectionCase& c = GetParam();
  TempDir dir;
  write_list(dir.path() / "list.xlsx", c.rows);
  ExcelProcessor processor(dir.text("list.xlsx"));
  DiagnosticCapture capture;
  EXPECT_EQ(processor.load_excel_file(), c.column.has_value());
  EXPECT_EQ(processor.cadastral_column(), c.column);
  EXPECT_EQ(processor.get_cadastral_numbers(), c.numbers);
  if (c.column) {
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_TRUE(capture.lines().front().starts_with("Загружено " + std::to_string(c.numbers.size()) + " кадастров"))
        << capture.lines().front();
  } else {
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"Не найдена колонка с кадастровыми номерами в Excel файле"});
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, ColumnDetection,
    ::testing::Values(
        DetectionCase{
            "KeywordAfterLowerCasing", {{"Участок", "КАДАСТРОВЫЙ НОМЕР"}, {"x", kN37}}, "КАДАСТРОВЫЙ НОМЕР", {kN37}},
        DetectionCase{
            "KeywordAsPlainSubstring", {{"Участок", "Номер телефона"}, {"x", kN37}}, "Номер телефона", {kN37}},
        // A keyword column without numbers gives way to the sample pass's column.
        DetectionCase{"KeywordColumnWithoutNumbersGivesWayToSamples",
                      {{"Участок", "Номер телефона"}, {kN37, "+7 900"}},
                      "Участок",
                      {kN37}},
        DetectionCase{"EnglishKeywordSubstring", {{"Участок", "Decade"}, {kN37, kN4}}, "Decade", {kN4}},
        DetectionCase{"KeywordKnInsideAWord", {{"Участок", "Окно"}, {kN37, kN4}}, "Окно", {kN4}},
        DetectionCase{"ColumnOfNumbersWinsOverKeywordColumnWithoutThem",
                      {{"Участок", "Номер п/п"}, {kN37, 1.0}, {kN4, 2.0}, {kN5, 3.0}},
                      "Участок",
                      {kN37, kN4, kN5}},
        // Lists as people keep them: a money, block or record column labelled with a keyword
        // before the numbers.
        DetectionCase{"MoneyColumnBeforeNumbers",
                      {{"Кадастровая стоимость, руб.", "Кадастровый номер"}, {1234567.89, kN37}, {99.5, kN4}},
                      "Кадастровый номер",
                      {kN37, kN4}},
        DetectionCase{"BlockColumnBeforeNumbers",
                      {{"Кадастровый квартал", "Кадастровый номер"}, {"21:04:0501002", kN37}},
                      "Кадастровый номер",
                      {kN37}},
        DetectionCase{"RecordNumberBeforeUnlabelledNumbers",
                      {{"Номер записи", "Объект"}, {1.0, kN37}, {2.0, kN4}},
                      "Объект",
                      {kN37, kN4}},
        // When no column holds a number, the label still chooses; the list gives none.
        DetectionCase{
            "KeywordColumnKeptWhenNoColumnHoldsNumbers", {{"Участок", "Номер п/п"}, {"a", 1.0}}, "Номер п/п", {}},
        // The first row is a title above the real header, or already the first number.
        DetectionCase{"TitleRowAboveTheHeader",
                      {{"Перечень кадастровых номеров", kMissing}, {"№", "Кадастровый номер"}, {1.0, kN37}, {2.0, kN4}},
                      "Unnamed: 1",
                      {kN37, kN4}},
        // A title above the number column itself, and a blank row between a title and its
        // header: the header row's labels choose (regression: no column, or the title's).
        DetectionCase{
            "TitleAboveTheNumberColumn",
            {{"Реестр участков", kMissing}, {"Кадастровый номер", "Площадь"}, {"Площадь, га", 3.0}, {kN37, 3.0}},
            "Реестр участков",
            {kN37}},
        DetectionCase{"TitleAboveAListOfOneColumn",
                      {{"Реестр участков"}, {"Кадастровый номер"}, {kN37}, {"нет данных"}, {kN4}},
                      "Реестр участков",
                      {kN37, kN4}},
        // A one-column list's label with a keyword is its header, whatever stands below it.
        DetectionCase{"KeywordLabelOfAListOfOneColumn",
                      {{"Кадастровый номер"}, {"номер не присвоен"}, {kN37}},
                      "Кадастровый номер",
                      {kN37}},
        DetectionCase{"BlankRowBetweenTitleAndHeader",
                      {{"Реестр", kMissing},
                       {kMissing, kMissing},
                       {"№", "Кадастровый номер"},
                       {1.0, "КН 21:04:0501000:5 (участок)"},
                       {2.0, kN37}},
                      "Unnamed: 1",
                      {kN37}},
        // One label with an unlabelled column beside it is no title: a row holding a number's
        // text is no header.
        DetectionCase{"OneLabelAboveCellsWithNumbersInThem",
                      {{"Кадастровый номер", kMissing}, {"КН 21:04:0501000:5 (участок)", "заметка"}, {kN37, "x"}},
                      "Кадастровый номер",
                      {kN37}},
        DetectionCase{"NoHeaderRow", {{kN37, "a"}, {kN4, "b"}, {kN5, "c"}}, kN37, {kN37, kN4, kN5}},
        DetectionCase{"NoHeaderRowWithOneNote", {{kN37, kMissing}, {kN4, "заметка"}}, kN37, {kN37, kN4}},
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

// Writes the rows, loads them and hands over the loaded processor. The result of the load is
// dropped, so lists without a usable column can go through here too. The file name is fixed, which
// is why a test with two lists takes two directories.
ExcelProcessor loaded(const TempDir& dir, const ListRows& rows) {
  write_list(dir.path() / "list.xlsx", rows);
  ExcelProcessor processor(dir.text("list.xlsx"));
  // The lines of this load are captured but not compared; the tests that use this helper look at
  // the processor's state alone.
  DiagnosticCapture quiet;
  processor.load_excel_file();
  return processor;
}

// The common layout "Номер п/п | Кадастровый номер": the row-number column held a keyword
// first and won, and the list yielded nothing.
TEST(ColumnDetectionRegression, KeywordPassPrefersCadastralLabelOverRowNumberColumn) {
  TempDir dir;
  // Both of the first two labels contain "номер", and the row-number column stands first. The
  // label that names cadastral numbers must still win, and the values 1 and 2 must not reach the
  // set.
  const ExcelProcessor processor =
      loaded(dir, {{"Номер п/п", "Кадастровый номер", "Адрес"}, {1.0, kN37, "a"}, {2.0, kN4, "b"}});
  EXPECT_EQ(processor.cadastral_column(), "Кадастровый номер");
  EXPECT_EQ(processor.get_cadastral_numbers(), (NumberSet{kN37, kN4}));
  // Without a label naming cadastral numbers, the first label with any keyword still counts.
  TempDir other;
  // Both labelled columns hold a well-formed number, so the values cannot decide. "Number" wins
  // over "КН" by standing further left.
  EXPECT_EQ(loaded(other, {{"Адрес", "Number", "КН"}, {"a", kN37, kN4}}).cadastral_column(), "Number");
}

// An empty column before the real one had "0 of 0" samples, counted as at least half,
// and won: the list silently yielded nothing.
TEST(ColumnDetectionRegression, SamplePassSkipsColumnWithoutValues) {
  TempDir dir;
  // None of these labels holds a keyword, so the samples decide. "Участок" has 0 of 2 well-formed
  // values, "Пусто" has no values to judge, and "Список" has 2 of 2.
  const ExcelProcessor processor =
      loaded(dir, {{"Участок", "Пусто", "Список"}, {"a", kMissing, kN37}, {"b", kMissing, kN4}});
  EXPECT_EQ(processor.cadastral_column(), "Список");
  EXPECT_EQ(processor.get_cadastral_numbers(), (NumberSet{kN37, kN4}));
  // Labels without data rows: no column has a sample, so none is chosen.
  TempDir labels_only;
  EXPECT_EQ(loaded(labels_only, {{"Участок", "Список"}}).cadastral_column(), std::nullopt);
}

// A title row leaves the column unlabelled: people know it by its header below.
TEST(ColumnTitle, TitleOfAnUnlabelledColumnIsItsHeaderCell) {
  TempDir dir;
  const ExcelProcessor processor =
      loaded(dir, {{"Перечень объектов", kMissing}, {"№", "Кадастровый номер"}, {1.0, kN37}});
  EXPECT_EQ(processor.cadastral_column_title(), "Кадастровый номер");
  TempDir labelled;
  EXPECT_EQ(loaded(labelled, {{"КН"}, {kN37}}).cadastral_column_title(), "КН");
  TempDir above_numbers;
  EXPECT_EQ(loaded(above_numbers, {{"Реестр", kMissing}, {"Кадастровый номер", "Площадь"}, {kN37, 3.0}})
                .cadastral_column_title(),
            "Кадастровый номер");
}

struct PassedOverCase {
  const char* name;
  ListRows rows;  // the first row holds the labels
  std::vector<PassedOverCell> passed_over;

  friend void PrintTo(const PassedOverCase& c, std::ostream* os) { *os << c.name; }
};

class PassedOver : public ::testing::TestWithParam<PassedOverCase> {};

// Cells of the chosen column that hold no number are not matched, but each is told with the
// row the sheet gives it.
TEST_P(PassedOver, CellsWithoutANumberAreToldByRow) {
  TempDir dir;
  const ExcelProcessor processor = loaded(dir, GetParam().rows);
  EXPECT_EQ(processor.passed_over_cells(), GetParam().passed_over);
}

const std::string kLongText = "участок " + std::string(120, 'x');

INSTANTIATE_TEST_SUITE_P(
    Lists, PassedOver,
    ::testing::Values(
        PassedOverCase{"TextAroundANumberAndTwoNumbers",
                       {{"Кадастровый номер"},
                        {kN37},
                        {"КН 21:04:0501000:5 (участок)"},
                        {kMissing},
                        {"21:04:0501002:37;21:04:0501000:7"},
                        {" " + kN4 + " "},
                        {12.5}},
                       {{3, "КН 21:04:0501000:5 (участок)"}, {5, "21:04:0501002:37;21:04:0501000:7"}, {7, "12.5"}}},
        PassedOverCase{"HeaderBelowATitleRowIsNoCell",
                       {{"Перечень объектов", kMissing},
                        {"№", "Кадастровый номер"},
                        {1.0, kN37},
                        {2.0, kN4},
                        {3.0, "нет данных"},
                        {4.0, kN5}},
                       {{5, "нет данных"}}},
        PassedOverCase{"TitleAboveAColumnWithoutANumber",
                       {{"Реестр", kMissing}, {"Кадастровый номер", "№"}, {"КН 21:04:0501000:5 (участок)", 1.0}},
                       {{3, "КН 21:04:0501000:5 (участок)"}}},
        PassedOverCase{"TitleAboveAListOfOneColumn",
                       {{"Реестр участков"}, {"Кадастровый номер"}, {kN37}, {"нет данных"}},
                       {{4, "нет данных"}}},
        PassedOverCase{"LongTextShortened", {{"КН"}, {kN37}, {kLongText}}, {{3, kLongText.substr(0, 107) + "…"}}},
        PassedOverCase{"EveryCellANumber", {{"КН"}, {kN37}, {kN4}}, {}}),
    name_of_case<PassedOverCase>);

// One list that gives no number, with the exact text that must explain it. The file name is part
// of the case, because the explanation may depend on the extension.
struct ProblemCase {
  const char* name;
  const char* file_name;
  std::string content;  // written as it stands; empty: a workbook of rows
  ListRows rows;
  std::string problem;

  // Puts the case name into failure messages in place of a byte dump.
  friend void PrintTo(const ProblemCase& c, std::ostream* os) { *os << c.name; }
};

class ListProblem : public ::testing::TestWithParam<ProblemCase> {};

// A list that gives no number says why, in the words of the file the user gave.
TEST_P(ListProblem, SaysWhyTheListGaveNoNumber) {
  const ProblemCase& c = GetParam();
  TempDir dir;
  // Empty content selects the workbook branch, so a case cannot describe a file of zero bytes this
  // way.
  if (c.content.empty()) {
    write_list(dir.path() / c.file_name, c.rows);
  } else {
    dir.write(c.file_name, c.content);
  }
  ExcelProcessor processor(dir.text(c.file_name));
  DiagnosticCapture quiet;
  // The return value is left unchecked because it differs between the cases: a column chosen by
  // its label counts as loaded even when it holds no numbers.
  processor.load_excel_file();
  EXPECT_TRUE(processor.get_cadastral_numbers().empty());
  // The comparison is with the bare reason, without the prefix that the diagnostic lines carry.
  EXPECT_EQ(processor.load_problem(), c.problem);
}

// The first three files cannot be read as workbooks, the last two can but give no numbers. The
// damaged package begins with the ZIP signature, so it is reported as a cut archive and not as a
// foreign format. The space after \x04 in its content also ends the hex escape; without it the
// letter d would be read as one more hex digit.
INSTANTIATE_TEST_SUITE_P(
    Lists, ListProblem,
    ::testing::Values(
        ProblemCase{"CsvFile",
                    "list.csv",
                    "Кадастровый номер\n" + kN37 + "\n",
                    {},
                    "файл не прочитан: это текстовый файл (.csv), а не книга Excel: откройте его в Excel и сохраните "
                    "как .xlsx"},
        ProblemCase{
            "OtherFile", "list.ods", "просто текст", {}, "файл не прочитан: это не книга Excel (.xlsx или .xls)"},
        ProblemCase{"DamagedXlsxIsNotCalledAnXls",
                    "list.xlsx",
                    "PK\x03\x04 damaged",
                    {},
                    "файл не прочитан: пакет .xlsx не читается: архив обрезан (скачан не полностью?)"},
        ProblemCase{"NoColumnOfNumbers",
                    "list.xlsx",
                    "",
                    {{"Адрес", "Площадь"}, {"ул. Ленина, 1", 600.0}},
                    "на первом листе нет колонки с кадастровыми номерами вида 21:04:0501002:37"},
        ProblemCase{"KeywordColumnWithoutNumbers",
                    "list.xlsx",
                    "",
                    {{"Кадастровая стоимость"}, {1000.0}},
                    "в колонке «Кадастровая стоимость» нет кадастровых номеров вида 21:04:0501002:37"}),
    testing::name_of_case<ProblemCase>);

// The two ends of load_problem: a reason when the file is not there, and no value, rather than an
// empty text, after a load that gave numbers.
TEST(ExcelProcessorLoad, MissingListIsAProblemAndALoadThatGivesNumbersIsNone) {
  TempDir dir;
  DiagnosticCapture quiet;
  ExcelProcessor missing(dir.text("gone.xlsx"));
  EXPECT_FALSE(missing.load_excel_file());
  // The path is not repeated here, while the diagnostic line for the same failure does name it.
  EXPECT_EQ(missing.load_problem(), "файл не найден");
  EXPECT_EQ(loaded(dir, {{"КН"}, {kN37}}).load_problem(), std::nullopt);
}

// A missing file is reported by one line of its own, without the "Ошибка при загрузке" line of a
// failed read. Afterwards the processor is as empty as before: no numbers, no table and no
// statistics.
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

// Loads the same path twice with one processor, the second time after the file has been spoilt.
// The failed load must leave the numbers and the table of the first one in place.
TEST(ExcelProcessorLoad, UnreadableFileGivesFailureLineAndKeepsEarlierState) {
  TempDir dir;
  write_list(dir.path() / "list.xlsx", {{"Кадастровый номер"}, {kN37}});
  ExcelProcessor processor(dir.text("list.xlsx"));
  DiagnosticCapture capture;
  // An assertion, since the checks at the end mean nothing unless there is an earlier state to
  // keep.
  ASSERT_TRUE(processor.load_excel_file());
  dir.write("list.xlsx", "not a workbook");
  EXPECT_FALSE(processor.load_excel_file());
  // The capture spans both loads, so the failure is the last line, after the success line of the
  // first load.
  EXPECT_EQ(capture.lines().back(),
            "Ошибка при загрузке Excel файла: пакет .xlsx не читается: не является ZIP архивом");
  EXPECT_EQ(processor.get_cadastral_numbers(), NumberSet{kN37});
  EXPECT_TRUE(processor.table().has_value());
}

// A pipe or a device would make the reader wait for bytes forever, with the run's lock held.
TEST(ExcelProcessorLoad, NotARegularFileIsRefusedAtOnce) {
  TempDir dir;
  // A directory with a workbook's extension: the name alone must not make it pass as a file.
  dir.make_dir("folder.xlsx");
  std::vector<std::pair<std::string, std::string>> cases = {
      {dir.text("folder.xlsx"), "Ошибка при загрузке Excel файла: по этому пути папка, а не книга"}};
#ifndef _WIN32
  // Nothing ever opens this pipe for writing, so a plain open for reading would block. If the
  // refusal is lost, the test hangs instead of failing.
  ASSERT_EQ(::mkfifo(dir.text("list.xlsx").c_str(), 0600), 0);
  const std::string not_a_file =
      "Ошибка при загрузке Excel файла: по этому пути не обычный файл (канал, устройство или сокет), а не книга";
  cases.emplace_back(dir.text("list.xlsx"), not_a_file);
  // Reading this device ends at once, so it would not hang, but it must be refused with the same
  // words as the pipe.
  cases.emplace_back("/dev/null", not_a_file);
#endif
  for (const auto& [path, line] : cases) {
    ExcelProcessor processor(path);
    // A new capture for each path keeps the expected single line from mixing with those of the
    // paths before it.
    DiagnosticCapture capture;
    EXPECT_FALSE(processor.load_excel_file()) << path;
    EXPECT_EQ(capture.lines(), std::vector<std::string>{line}) << path;
  }
}

TEST(ExcelProcessorLoad, ReadsOnlyTheFirstWorksheetOfARealWorkbook) {
  ExcelProcessor processor(std::string(MORWICK_TEST_DATA_DIR) + "/list_libreoffice.xlsx");
  DiagnosticCapture capture;
  ASSERT_TRUE(processor.load_excel_file());
  // The second worksheet holds 77:01:0001001:1, which is not seen.
  EXPECT_EQ(processor.get_cadastral_numbers(), (NumberSet{kN37, kN4, kN5}));
  EXPECT_EQ(capture.lines(), std::vector<std::string>{"Загружено 3 кадастровых номера из Excel"});
  const auto statistics = processor.get_statistics();
  ASSERT_TRUE(statistics);
  EXPECT_EQ(
      *statistics,
      (ExcelStatistics{
          6, "Кадастровый номер", 3, {"Номер п/п", "Кадастровый номер", "Адрес", "Дата", "Площадь", "Проверено"}}));
}

// The returned set is changed both ways, by adding 4 and removing 37. The second call must show
// neither change.
TEST(ExcelProcessorLoad, ReturnedNumbersAreACopy) {
  TempDir dir;
  ExcelProcessor processor = loaded(dir, {{"Кадастровый номер"}, {kN37}});
  NumberSet numbers = processor.get_cadastral_numbers();
  numbers.insert(kN4);
  numbers.erase(kN37);
  EXPECT_EQ(processor.get_cadastral_numbers(), NumberSet{kN37});
}

// The format test works on the text as it stands and needs no loaded list. It tolerates one line
// feed at the end, but not two, nor a carriage return before it. This is why the sample pass
// accepts a value with a trailing line feed and refuses one with a trailing blank.
TEST(ExcelProcessor, FormatTestIsUntrimmed) {
  EXPECT_TRUE(ExcelProcessor::_is_cadastral_number_format(kN37));
  EXPECT_TRUE(ExcelProcessor::_is_cadastral_number_format(kN37 + "\n"));
  // Decimal digits of other scripts count as digits too, so the test is not limited to ASCII.
  EXPECT_TRUE(ExcelProcessor::_is_cadastral_number_format("٢١:٠٤:٠٥٠١٠٠٢:٣٧"));  // Arabic-Indic digits
  // The explicit std::string around the literals is needed: the elements of a braced list in a
  // range-for must share one type. The last two texts fail for their shape, one with only five
  // digits in the third part and one empty.
  for (const std::string& text :
       {" " + kN37, kN37 + " ", kN37 + "\r\n", kN37 + "\n\n", std::string("21:04:05010:37"), std::string()}) {
    EXPECT_FALSE(ExcelProcessor::_is_cadastral_number_format(text)) << text;
  }
}

}  // namespace
}  // namespace morwick::testing
