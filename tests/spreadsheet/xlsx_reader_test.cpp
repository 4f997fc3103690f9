// The .xlsx reader: what each kind of cell and sheet layout becomes in the table, and how
// each kind of bad package fails.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>

#include "spreadsheet/spreadsheet_error.hpp"
#include "spreadsheet/xlsx_reader.hpp"
#include "support/case_name.hpp"
#include "xlsx_package.hpp"

namespace morwick::testing {
namespace {

using spreadsheet::read_xlsx_memory;
using spreadsheet::ReaderLimits;
using spreadsheet::SpreadsheetError;
using spreadsheet::Table;

// A cell of type "s" picks one of these by zero-based index, 0 to 3, so inserting an entry shifts
// what the cases below refer to. Entry 1 has blanks at both ends that must survive. Entry 2 joins
// its two runs to "21:04:0501002:4", dropping the line break and indent between them and the
// phonetic text. In entry 3 the first _x000D_ decodes to a carriage return, while _x005F_ decodes
// to an underscore, so that _x005F_x000D_ ends as the literal text _x000D_.
const std::string kSharedStrings =
    R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="4" uniqueCount="4">)"
    R"(<si><t>Кадастровый номер</t></si>)"
    R"(<si><t xml:space="preserve"> 21:04:0501002:37 </t></si>)"
    R"(<si><r><rPr><b/></rPr><t>21:04:</t></r>)"
    "\n  "
    R"(<r><t>0501002:4</t></r><rPh sb="0" eb="1"><t>ふりがな</t></rPh></si>)"
    R"(<si><t>line_x000D_break_x005F_x000D_</t></si>)"
    R"(</sst>)";

// Cell formats: 0 general, 1 built-in date (14), 2 custom date and time, 3 custom time,
// 4 custom number, 5 custom day.month.year.
const std::string kStyles =
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<numFmts count="4"><numFmt numFmtId="164" formatCode="dd/mm/yyyy\ hh:mm"/>)"
    R"(<numFmt numFmtId="165" formatCode="[h]:mm:ss"/><numFmt numFmtId="166" formatCode="&quot;m&quot;0.00"/>)"
    R"(<numFmt numFmtId="167" formatCode="DD.MM.YYYY;@"/></numFmts>)"
    R"(<cellStyleXfs count="1"><xf numFmtId="14"/></cellStyleXfs>)"
    R"(<cellXfs count="6"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="165"/>)"
    R"(<xf numFmtId="166"/><xf numFmtId="167"/></cellXfs></styleSheet>)";

// One good sheet: the rows placed inside sheetData and the describe_table text they must give. The
// name also becomes part of the test's name through name_of_case.
struct ReadCase {
  const char* name;
  std::string sheet_data;
  std::string expected;
  std::string before_sheet_data = "";

  // GoogleTest finds this by argument lookup and prints the short name for a parameter, instead of
  // a dump of the struct's bytes.
  friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
};

class XlsxReadCase : public ::testing::TestWithParam<ReadCase> {};

// Row 2 holds only a styled blank cell, so row 3 gives the labels. Going left to right, A keeps
// "X", the empty B is named after its zero-based index, and C's second "X" becomes "X.1". That
// takes the name D really holds, so D moves on to "X.1.1". The number 5 in E and the text "5" in F
// clash as well, since names are compared as text. G has no label cell at all and exists only
// because row 4 reaches it.
TEST(XlsxReader, NamesColumnsUniquelyWhileTheirLabelCellsStayAsTheyWere) {
  const std::string bytes = make_zip(workbook_parts(
      worksheet_xml(
          R"(<row r="2"><c r="A2" s="1"/></row>)"
          R"(<row r="3"><c r="A3" t="inlineStr"><is><t>X</t></is></c><c r="C3" t="inlineStr"><is><t>X</t></is></c>)"
          R"(<c r="D3" t="inlineStr"><is><t>X.1</t></is></c><c r="E3"><v>5</v></c>)"
          R"(<c r="F3" t="inlineStr"><is><t>5</t></is></c></row>)"
          R"(<row r="4"><c r="G4"><v>1</v></c></row>)"),
      kSharedStrings, kStyles));
  const Table table = read_xlsx_memory(bytes.data(), bytes.size());
  EXPECT_EQ(table.label_texts(),
            (std::vector<std::string>{"X", "Unnamed: 1", "X.1", "X.1.1", "5", "5.1", "Unnamed: 6"}));
  // The made-up name "Unnamed: 1" belongs to the column alone; the cell under it must still count
  // as missing, and C's cell must still say "X" rather than "X.1".
  EXPECT_TRUE(table.label(1).is_missing());
  EXPECT_EQ(table.label(2).text, "X");
}

TEST_P(XlsxReadCase, GivesTable) {
  const ReadCase& c = GetParam();
  // Each case gets the same shared strings and styles, so a t="s" value in its rows is an index
  // into kSharedStrings and an s attribute an index into the cellXfs of kStyles.
  const std::string bytes =
      make_zip(workbook_parts(worksheet_xml(c.sheet_data, c.before_sheet_data), kSharedStrings, kStyles));
  const Table table = read_xlsx_memory(bytes.data(), bytes.size());
  // The text picture shows types as well as values: 5 is a number and "5" a text, and a date
  // carries its d:, dt: or t: mark. A cell read with the right digits but the wrong type therefore
  // fails too.
  EXPECT_EQ(describe_table(table), c.expected);
}

// In the date case, serial 45063 is 2023-05-17 and the fraction .75 is 18:00. Under [h]:mm:ss,
// 1.0625 days are 25.5 hours, shown as 25:30:00 without wrapping at midnight. Serials 59 and 61
// stand on both sides of 60, the 29 February 1900 that Excel counts though it never existed, hence
// 28 February and 1 March. A negative serial and a style index past the list (99) stay plain
// numbers. In the gaps case the absent row 3 stays as a blank row, but the blank row 5 at the end
// is dropped.
INSTANTIATE_TEST_SUITE_P(
    Cells, XlsxReadCase,
    ::testing::Values(
        ReadCase{"SharedStringsKeepBlanksJoinRunsAndLeaveOutPhonetics",
                 R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)"
                 R"(<row r="2"><c r="A2" t="s"><v>1</v></c></row>)"
                 R"(<row r="3"><c r="A3" t="s"><v>2</v></c></row>)"
                 R"(<row r="4"><c r="A4" t="s"><v>3</v></c></row>)",
                 "\"Кадастровый номер\"\n\" 21:04:0501002:37 \"\n\"21:04:0501002:4\"\n\"line\rbreak_x000D_\"\n"},
        ReadCase{
            "InlineStringsNumbersAndTruthValues",
            R"(<row r="1"><c r="A1" t="inlineStr"><is><t>N</t></is></c><c r="B1" t="inlineStr"><is><t>B</t></is></c></row>)"
            R"(<row r="2"><c r="A2"><v>37</v></c><c r="B2" t="b"><v>1</v></c></row>)"
            R"(<row r="3"><c r="A3" t="n"><v>612.5</v></c><c r="B3" t="b"><v>0</v></c></row>)"
            R"(<row r="4"><c r="A4"><v>1E+20</v></c><c r="B4"><v>nan</v></c></row>)",
            "\"N\" | \"B\"\n37 | TRUE\n612.5 | FALSE\n1e+20 | \"nan\"\n"},
        ReadCase{
            "GapsBecomeMissingCellsAndBlankRowsStay",
            R"(<row r="1"><c r="A1" t="inlineStr"><is><t>A</t></is></c><c r="C1" t="inlineStr"><is><t>C</t></is></c></row>)"
            R"(<row r="2"><c r="C2"><v>1</v></c></row>)"
            R"(<row r="4"><c r="A4"><v>2</v></c><c r="B4" s="1"/></row>)"
            R"(<row r="5"><c r="A5" s="1"/></row>)",
            "\"A\" | - | \"C\"\n- | - | 1\n- | - | -\n2 | - | -\n"},
        ReadCase{"PositionsWithoutReferencesFollowEachOther",
                 R"(<row><c t="inlineStr"><is><t>A</t></is></c><c t="inlineStr"><is><t>B</t></is></c></row>)"
                 R"(<row><c><v>1</v></c><c><v>2</v></c></row>)",
                 "\"A\" | \"B\"\n1 | 2\n"},
        ReadCase{
            "BlankRowsAboveLabelsSkippedAndLabelsMadeUnique",
            R"(<row r="2"><c r="A2" s="1"/></row>)"
            R"(<row r="3"><c r="A3" t="inlineStr"><is><t>X</t></is></c><c r="C3" t="inlineStr"><is><t>X</t></is></c>)"
            R"(<c r="D3" t="inlineStr"><is><t>X.1</t></is></c><c r="E3"><v>5</v></c><c r="F3" t="inlineStr"><is><t>5</t></is></c></row>)"
            R"(<row r="4"><c r="G4"><v>1</v></c></row>)",
            // The label cells stay as they were; the columns' names are unique.
            "\"X\" | - | \"X\" | \"X.1\" | 5 | \"5\" | -\n- | - | - | - | - | - | 1\n"},
        ReadCase{"FormulasByCachedValueErrorsMissing",
                 R"(<row r="1"><c r="A1" t="str"><f>"a"&amp;"b"</f><v>ab</v></c><c r="B1"><f>1+1</f><v>2</v></c></row>)"
                 R"(<row r="2"><c r="A2" t="e"><f>1/0</f><v>#DIV/0!</v></c><c r="B2"><f>A1</f></c></row>)"
                 R"(<row r="3"><c r="A3" t="str"><f>""</f><v></v></c><c r="B3"><v>3</v></c></row>)",
                 "\"ab\" | 2\n- | -\n- | 3\n"},
        ReadCase{"DatesAndTimesByNumberFormat",
                 R"(<row r="1"><c r="A1" t="inlineStr"><is><t>D</t></is></c><c r="B1" s="1"><v>45063</v></c></row>)"
                 R"(<row r="2"><c r="A2" s="1"><v>45063</v></c><c r="B2" s="2"><v>45063.75</v></c></row>)"
                 R"(<row r="3"><c r="A3" s="3"><v>1.0625</v></c><c r="B3" s="4"><v>45063</v></c></row>)"
                 R"(<row r="4"><c r="A4" s="5"><v>45063</v></c><c r="B4" s="1"><v>-1</v></c></row>)"
                 R"(<row r="5"><c r="A5" s="1"><v>59</v></c><c r="B5" s="1"><v>61</v></c></row>)"
                 R"(<row r="6"><c r="A6" s="99"><v>7</v></c></row>)",
                 "\"D\" | d:2023-05-17\nd:2023-05-17 | dt:2023-05-17 18:00:00\nt:25:30:00 | 45063\n"
                 "d:2023-05-17 | -1\nd:1900-02-28 | d:1900-03-01\n7 | -\n"},
        ReadCase{"IsoDateCells",
                 R"(<row r="1"><c r="A1" t="d"><v>2023-05-17</v></c><c r="B1" t="d"><v>2023-05-17T08:30:00Z</v></c>)"
                 R"(<c r="C1" t="d"><v>08:30:15.250</v></c><c r="D1" t="d"><v>17.05.2023</v></c></row>)",
                 "d:2023-05-17 | dt:2023-05-17 08:30:00 | t:08:30:15.250 | \"17.05.2023\"\n"},
        ReadCase{"PrefixedElementNamesAndDimension",
                 R"(<x:row xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main" r="1">)"
                 R"(<x:c r="A1" t="inlineStr"><x:is><x:t>P</x:t></x:is></x:c></x:row>)"
                 R"(<row r="2"><c r="A2"><v>1</v></c></row>)",
                 "\"P\"\n1\n", R"(<dimension ref="A1:A2"/>)"}),
    testing::name_of_case<ReadCase>);

// XFD is column 24*676 + 6*26 + 4 = 16384, the last one, and 1048576 is the last row. A dense
// table of that size would need about 17 billion cells, so this passes only if storage follows the
// cells present.
TEST(XlsxReader, KeepsFarApartCellsWithoutFillingTheSheet) {
  const std::string bytes = make_zip(workbook_parts(worksheet_xml(
      R"(<row r="1"><c r="A1" t="inlineStr"><is><t>A</t></is></c></row>)"
      R"(<row r="3"><c r="A3"><v>1</v></c></row><row r="1048576"><c r="XFD1048576"><v>2</v></c></row>)")));
  const Table table = read_xlsx_memory(bytes.data(), bytes.size());
  // The label row is not counted, which makes 1048576 - 1 rows. These two are ASSERT because the
  // lookups below use indexes that exist only in a table of this size.
  ASSERT_EQ(table.row_count(), 1048575u);
  ASSERT_EQ(table.column_count(), 16384u);
  // Data rows count from 0 below the labels: sheet row 3 is index 1, and sheet row 1048576 is
  // index 1048574.
  EXPECT_EQ(spreadsheet::text_form(table.cell(1, 0)), "1");
  EXPECT_EQ(spreadsheet::text_form(table.cell(1048574, 16383)), "2");
  EXPECT_TRUE(table.cell(1048574, 0).is_missing());
  EXPECT_EQ(table.label_text(16383), "Unnamed: 16383");
}

// A small workbook that declares a million rows and a billion strings holds two cells:
// memory follows what is read, not what the file claims.
TEST(XlsxReader, DeclaredSizesReserveNothing) {
  const std::string bytes = make_zip(workbook_parts(
      worksheet_xml(R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row><row r="2"><c r="A2"><v>1</v></c></row>)",
                    R"(<dimension ref="A1:Z1048576"/>)"),
      R"(<sst count="1000000000" uniqueCount="1000000000"><si><t>A</t></si></sst>)"));
  const Table table = read_xlsx_memory(bytes.data(), bytes.size());
  // One data row is left after the label row, whatever the dimension says. The byte limit leaves
  // ample room for two cells but none for storage sized by a million rows.
  EXPECT_EQ(table.row_count(), 1u);
  EXPECT_LT(table.cell_bytes(), 4096u);
}

TEST(XlsxReader, DateSerialsOfThe1904System) {
  // The only row serves as the label row, so the date is checked as a label cell. Style 1 is the
  // built-in date format; without it serial 0 would stay a number.
  auto parts = workbook_parts(worksheet_xml(R"(<row r="1"><c r="A1" s="1"><v>0</v></c></row>)"), std::nullopt, kStyles);
  // The part is replaced by its index, so this relies on the order in which workbook_parts lists
  // them: 2 is the workbook, 3 its relationships. The id rId1 has to match the worksheet's entry
  // in the relationships left as they were.
  parts[2].content =
      R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
      R"(<workbookPr date1904="1"/><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>)";
  const std::string bytes = make_zip(parts);
  EXPECT_EQ(describe_table(read_xlsx_memory(bytes.data(), bytes.size())), "d:1904-01-01\n");
}

// The workbook's own order decides, not the part names: here "sheet2.xml" comes first,
// and a chart sheet before it holds no cells.
TEST(XlsxReader, ReadsFirstWorksheetOfWorkbookOrder) {
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  auto parts = workbook_parts(worksheet_xml(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>second</t></is></c></row>)"));
  // Neither the sheetId values nor the rId numbers follow the order of the elements, so a reader
  // that sorted by either would arrive at "Second" and give "second".
  parts[2].content =
      R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
      R"(<sheets><sheet name="Chart" sheetId="3" r:id="rId9"/><sheet name="First" sheetId="2" r:id="rId7"/>)"
      R"(<sheet name="Second" sheetId="1" r:id="rId1"/></sheets></workbook>)";
  // The Type of rId9 is what marks the first entry as a chart sheet to pass over. The two
  // worksheet targets differ on purpose: rId1 is relative to the workbook's folder, while rId7 is
  // absolute from the package root and has a ".." step that must be resolved to
  // xl/worksheets/sheet2.xml before the part can be found.
  parts[3].content = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                     R"(<Relationship Id="rId1" Type=")" +
                     rel +
                     R"(worksheet" Target="worksheets/sheet1.xml"/>)"
                     R"(<Relationship Id="rId7" Type=")" +
                     rel +
                     R"(worksheet" Target="/xl/worksheets/../worksheets/sheet2.xml"/>)"
                     R"(<Relationship Id="rId9" Type=")" +
                     rel + R"(chartsheet" Target="chartsheets/sheet1.xml"/></Relationships>)";
  // Appended last, so that the wanted sheet also comes after sheet1.xml in the archive and its
  // place there cannot be what selects it.
  parts.push_back({"xl/worksheets/sheet2.xml",
                   worksheet_xml(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>first</t></is></c></row>)")});
  const std::string bytes = make_zip(parts);
  EXPECT_EQ(describe_table(read_xlsx_memory(bytes.data(), bytes.size())), "\"first\"\n");
}

// One package that must be refused. The expected text need only occur somewhere in the message, so
// a case can give just the part that tells its fault from the others.
struct BadCase {
  const char* name;
  std::vector<PackagePart> parts;  // empty: the bytes below are no zip archive at all
  std::string expected_error;
  // Left out, this takes the reader's default limits. The size cases set it as the cap for one
  // part, then the cap for all parts together, in bytes.
  ReaderLimits limits = {};

  friend void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }
};

// Works on its own copy of the list, so cases can be built from the same base without touching
// each other. The replaced part keeps its place in the order.
std::vector<PackagePart> with_part(std::vector<PackagePart> parts, const std::string& name,
                                   const std::string& content) {
  for (PackagePart& part : parts) {
    if (part.name == name) {
      part.content = content;
      return parts;
    }
  }
  // A name that matches nothing is added as a new part. A misspelt name in a case would thus leave
  // the original part intact and test something else.
  parts.push_back({name, content});
  return parts;
}

// A name that is not in the list removes nothing, and the package then stays as it was.
std::vector<PackagePart> without_part(std::vector<PackagePart> parts, const std::string& name) {
  std::erase_if(parts, [&](const PackagePart& part) { return part.name == name; });
  return parts;
}

// The cell points at shared string 0, so a package meant to get as far as its cells needs shared
// strings too. The cases that leave them out expect a failure over the workbook or the absent
// worksheet part.
const std::string kOneCellSheet = worksheet_xml(R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)");
// The nesting is kept small: a is 10 characters, b is 10 times that and c 10 times b, 1000 in all.
// No size cap would stop it, so the case passes only if the declaration itself is refused.
const std::string kBillionLaughs =
    R"(<?xml version="1.0"?><!DOCTYPE sst [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">)"
    R"(<!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">]><sst><si><t>&c;</t></si></sst>)";

class XlsxBadPackage : public ::testing::TestWithParam<BadCase> {};

TEST_P(XlsxBadPackage, FailsWithClearText) {
  const BadCase& c = GetParam();
  // The stand-alone bytes start with the signature of a zip entry but have no archive directory,
  // which is why that case expects the message about a cut-off archive.
  const std::string bytes = c.parts.empty() ? std::string("PK\x03\x04 this is no zip archive") : make_zip(c.parts);
  try {
    read_xlsx_memory(bytes.data(), bytes.size(), c.limits);
    // FAIL records the failure and returns from the test. An exception of another type is not
    // caught below and fails the test as well, so bad packages must end in SpreadsheetError.
    FAIL() << "read without failure";
  } catch (const SpreadsheetError& failure) {
    EXPECT_NE(std::string(failure.what()).find(c.expected_error), std::string::npos) << failure.what();
  }
}

// The cap cases each trip one limit only. 300000 blanks exceed the 100000 for one part but not the
// 1000000 for all; two parts of a little over 60000 bytes each pass the first limit and together,
// at over 120000, exceed the total of 100000. Other cases sit just past an edge: index 4 where the
// shared strings end at 3, and row 1048577 where the last is 1048576.
INSTANTIATE_TEST_SUITE_P(
    Packages, XlsxBadPackage,
    ::testing::Values(
        BadCase{"NoZipArchive", {}, "пакет .xlsx не читается: архив обрезан (скачан не полностью?)"},
        BadCase{"NoWorkbookPart", without_part(workbook_parts(kOneCellSheet, kSharedStrings), "xl/workbook.xml"),
                "в пакете нет части книги"},
        BadCase{
            "WorkbookWithoutSheets",
            with_part(
                workbook_parts(kOneCellSheet), "xl/workbook.xml",
                R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheets/></workbook>)"),
            "в книге нет рабочего листа"},
        BadCase{"WorksheetPartMissing", without_part(workbook_parts(kOneCellSheet), "xl/worksheets/sheet1.xml"),
                "в пакете нет части xl/worksheets/sheet1.xml первого листа"},
        BadCase{"PartIsNotXml",
                with_part(workbook_parts(kOneCellSheet, kSharedStrings), "xl/worksheets/sheet1.xml",
                          "\x89PNG\r\n not xml at all"),
                "часть xl/worksheets/sheet1.xml не является корректным XML (ошибка в строке 1)"},
        BadCase{"TruncatedXml",
                with_part(workbook_parts(kOneCellSheet, kSharedStrings), "xl/worksheets/sheet1.xml",
                          kOneCellSheet.substr(0, kOneCellSheet.size() - 20)),
                "не является корректным XML (ошибка в строке"},
        BadCase{"DocumentTypeDeclaration",
                with_part(workbook_parts(kOneCellSheet, kSharedStrings), "xl/worksheets/sheet1.xml",
                          R"(<?xml version="1.0"?><!DOCTYPE worksheet SYSTEM "file:///etc/passwd"><worksheet/>)"),
                "объявляет тип документа"},
        BadCase{"EntityExpansion", workbook_parts(kOneCellSheet, kBillionLaughs), "объявляет тип документа"},
        BadCase{"PartBeyondItsCap",
                workbook_parts(worksheet_xml(std::string(300000, ' ') + R"(<row r="1"><c r="A1"><v>1</v></c></row>)")),
                "распаковывается более чем в 100000 байт (отклонена как возможная zip-бомба)",
                ReaderLimits{100000, 1000000}},
        BadCase{
            "PartsBeyondTheirTotalCap",
            workbook_parts(worksheet_xml(std::string(60000, ' ') + R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)"),
                           R"(<sst><si><t>)" + std::string(60000, 'x') + "</t></si></sst>"),
            "части книги вместе распаковываются более чем в 100000 байт (отклонена как возможная zip-бомба)",
            ReaderLimits{100000, 100000}},
        BadCase{"SharedStringOutOfRange",
                workbook_parts(worksheet_xml(R"(<row r="1"><c r="A1" t="s"><v>4</v></c></row>)"), kSharedStrings),
                "лист ссылается на несуществующую общую строку"},
        BadCase{"InvalidCellReference", workbook_parts(worksheet_xml(R"(<row r="1"><c r="1A"><v>1</v></c></row>)")),
                "на листе неверная ссылка на ячейку «1A»"},
        BadCase{"CellsOutOfOrder",
                workbook_parts(
                    worksheet_xml(R"(<row r="2"><c r="A2"><v>1</v></c></row><row r="1"><c r="A1"><v>1</v></c></row>)")),
                "ячейки листа идут не по порядку"},
        BadCase{"CellBeyondTheLastRow",
                workbook_parts(worksheet_xml(R"(<row r="1048577"><c r="A1048577"><v>1</v></c></row>)")),
                "ячейка лежит за последней строкой или колонкой"}),
    testing::name_of_case<BadCase>);

TEST(XlsxReader, DamagedArchiveFails) {
  std::string bytes = make_zip(workbook_parts(kOneCellSheet, kSharedStrings));
  // A zip archive keeps its directory at the end, so cutting off the second half loses it.
  bytes.resize(bytes.size() / 2);
  EXPECT_THROW(read_xlsx_memory(bytes.data(), bytes.size()), SpreadsheetError);
  // Starts from a fresh whole archive, since the first one has been cut. XOR with a nonzero value
  // changes each byte it touches, and the size check in the loop keeps it inside a shorter
  // archive. Only the exception type is checked, because which check fails first depends on the
  // bytes hit.
  std::string corrupted = make_zip(workbook_parts(kOneCellSheet, kSharedStrings));
  // Flip bytes inside the deflated data of the first parts: a CRC or inflate failure.
  for (std::size_t i = 60; i < 400 && i < corrupted.size(); i += 7)
    corrupted[i] = static_cast<char>(corrupted[i] ^ 0x5A);
  EXPECT_THROW(read_xlsx_memory(corrupted.data(), corrupted.size()), SpreadsheetError);
}

}  // namespace
}  // namespace morwick::testing
