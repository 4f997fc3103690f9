// The workbook writer: types kept (checked by our reader and by openpyxl), and a target
// that cannot be written ends in a failure that leaves the earlier file alone.
#include <gtest/gtest.h>
#include <zip.h>

#include "openpyxl_check.hpp"
#include "platform/utf8_path.hpp"
#include "spreadsheet/spreadsheet_error.hpp"
#include "spreadsheet/table_builder.hpp"
#include "spreadsheet/xlsx_reader.hpp"
#include "spreadsheet/xlsx_writer.hpp"
#include "support/temp_dir.hpp"
#include "xlsx_package.hpp"

namespace morwick::testing {
namespace {

using spreadsheet::CellKind;
using spreadsheet::CellValue;
using spreadsheet::Table;
using spreadsheet::TableBuilder;

Table typed_table() {
  TableBuilder builder;
  builder.add_cell(0, 0, CellValue::of_text("Текст"));
  builder.add_cell(0, 1, CellValue::of_number(7));
  builder.add_cell(0, 2, CellValue::of_date(CellKind::date, 45063));
  builder.add_cell(1, 0, CellValue::of_text(" 21:04:0501002:37 "));
  builder.add_cell(1, 1, CellValue::of_number(612.5));
  builder.add_cell(1, 2, CellValue::of_boolean(true));
  builder.add_cell(2, 1, CellValue::of_date(CellKind::date_time, 45063.75));
  builder.add_cell(2, 2, CellValue::of_date(CellKind::time, 0.5));
  builder.add_cell(3, 0,
                   CellValue::of_text("tab\tand\x01"
                                      "control"));
  builder.add_cell(40, 2, CellValue::of_number(-3));  // far below: a sparse column
  Table table = builder.finish();
  table.set_text(3, 1, table.add_text(""));  // empty text: an empty cell
  return table;
}

TEST(XlsxWriter, KeepsTypesForOurReader) {
  TempDir dir;
  const auto target = dir.path() / "out.xlsx";
  const Table table = typed_table();
  spreadsheet::write_xlsx_file(table, target);
  const Table back = spreadsheet::read_xlsx_file(target);
  std::string expected = describe_table(table);
  // The empty text comes back as what it was written as: an empty cell.
  expected.replace(expected.find("| \"\" |"), 6, "| - |");
  EXPECT_EQ(describe_table(back), expected);
}

TEST(XlsxWriter, KeepsTypesForOpenpyxl) {
  TempDir dir;
  const auto target = dir.path() / "out.xlsx";
  spreadsheet::write_xlsx_file(typed_table(), target);
  const std::optional<std::string> dump = openpyxl_dump(target);
  if (!dump) GTEST_SKIP() << kOpenpyxlMissing;
  std::string expected =
      "1\n"
      "str:Текст | int:7 | datetime:2023-05-17 00:00:00\n"
      "str: 21:04:0501002:37  | float:612.5 | bool:True\n"
      "- | datetime:2023-05-17 18:00:00 | time:12:00:00\n"
      // Characters XML cannot carry are written as _xHHHH_ escapes, which spreadsheet
      // applications decode and openpyxl shows as stored.
      "str:tab\tand_x0001_control | - | -\n";
  for (int row = 5; row < 41; ++row) expected += "- | - | -\n";
  expected += "- | - | int:-3\n";
  EXPECT_EQ(*dump, expected);
}

TEST(XlsxWriter, CutsTextsLongerThanACellHolds) {
  TempDir dir;
  TableBuilder builder;
  builder.add_cell(0, 0, CellValue::of_text("A"));
  const std::string long_text = std::string(32766, 'x') + "\xF0\x9F\x98\x80" + "tail";  // an emoji is 2 UTF-16 units
  builder.add_cell(1, 0, CellValue::of_text(long_text));
  const auto target = dir.path() / "long.xlsx";
  spreadsheet::write_xlsx_file(builder.finish(), target);
  EXPECT_EQ(spreadsheet::read_xlsx_file(target).cell(0, 0).text, std::string(32766, 'x'));
}

// The uncompressed size of a part of a written workbook (0 when there is no such part).
zip_uint64_t part_size(const std::filesystem::path& workbook, const char* name) {
  int error = 0;
  zip_t* archive = zip_open(path_to_utf8(workbook).c_str(), ZIP_RDONLY, &error);
  if (archive == nullptr) return 0;
  zip_stat_t stat;
  const bool found = zip_stat(archive, name, 0, &stat) == 0;
  zip_discard(archive);
  return found ? stat.size : 0;
}

// The text of a part of a written workbook (empty when there is no such part).
std::string part_text(const std::filesystem::path& workbook, const char* name) {
  int error = 0;
  zip_t* archive = zip_open(path_to_utf8(workbook).c_str(), ZIP_RDONLY, &error);
  if (archive == nullptr) return {};
  std::string text;
  if (zip_file_t* part = zip_fopen(archive, name, 0)) {
    char buffer[4096];
    for (zip_int64_t count; (count = zip_fread(part, buffer, sizeof buffer)) > 0;) {
      text.append(buffer, static_cast<std::size_t>(count));
    }
    zip_fclose(part);
  }
  zip_discard(archive);
  return text;
}

TEST(XlsxWriter, LinksACellToAFileBesideTheWorkbookAndKeepsItsText) {
  TempDir dir;
  TableBuilder builder;
  builder.add_cell(0, 0, CellValue::of_text("Найденные файлы"));
  builder.add_cell(1, 0, CellValue::of_text("a.xml"));
  builder.add_cell(2, 0, CellValue::of_text("b.xml"));
  builder.add_cell(3, 0, CellValue::of_text("c.xml"));
  const auto target = dir.path() / "links.xlsx";
  spreadsheet::write_xlsx_file(builder.finish(), target,
                               {{0, 0, "external:folder/21_04_0501002_37_a (2).xml"},
                                {2, 0, "external:folder/" + std::string(3000, 'x') + ".xml"}});
  const Table back = spreadsheet::read_xlsx_file(target);
  EXPECT_EQ(back.cell(0, 0).text, "a.xml");
  EXPECT_EQ(back.cell(2, 0).text, "c.xml");  // a link too long to keep leaves the text alone
  const std::string sheet = part_text(target, "xl/worksheets/sheet1.xml");
  EXPECT_NE(sheet.find("<hyperlink ref=\"A2\""), std::string::npos) << sheet;
  EXPECT_EQ(sheet.find("<hyperlink ref=\"A4\""), std::string::npos) << sheet;
  const std::string links = part_text(target, "xl/worksheets/_rels/sheet1.xml.rels");
  // Written with Windows' separators, which spreadsheet applications expect of a file's link.
  EXPECT_NE(links.find("Target=\"folder\\21_04_0501002_37_a%20(2).xml\" TargetMode=\"External\""), std::string::npos)
      << links;
}

struct SharedTextCase {
  const char* name;
  std::size_t rows;         // rows that share the long text
  std::size_t text_length;  // of the long text
  bool written_once;        // in the shared strings, not in every cell
};

class XlsxWriterTexts : public ::testing::TestWithParam<SharedTextCase> {};

// Texts come back exactly, whatever they hold: markup, an escape look-alike, blanks at
// the ends, a control character, bytes that are no UTF-8 (as U+FFFD); and a long text that
// rows share comes back in every row. Shared by a few rows it is written in each cell;
// by so many that their copies would dwarf the table's texts, once.
TEST_P(XlsxWriterTexts, ComeBackExactly) {
  const SharedTextCase& c = GetParam();
  TempDir dir;
  TableBuilder builder;
  builder.add_cell(0, 0, CellValue::of_text("Текст"));
  builder.add_cell(1, 0, CellValue::of_text("a & b <c> \"d\""));
  builder.add_cell(2, 0, CellValue::of_text("_x0041_ stays"));
  builder.add_cell(3, 0, CellValue::of_text("  blanks at both ends\n"));
  builder.add_cell(4, 0, CellValue::of_text("bad \xFF byte, \x01"));
  for (std::size_t row = 5; row <= c.rows; ++row) builder.add_cell(row, 0, CellValue::of_number(1));
  Table table = builder.finish();
  const std::string head = "21:04:0501002:1, _x0042_ & <b>\x02 ";
  const std::string long_text = head + std::string(c.text_length - head.size(), '7');
  const spreadsheet::TextStore::Id shared = table.add_text(long_text);
  const std::size_t column = table.set_column_text("Long", "");
  for (std::size_t row = 0; row < c.rows; ++row) table.set_text(row, column, shared);
  const auto target = dir.path() / "texts.xlsx";
  spreadsheet::write_xlsx_file(table, target);

  const Table back = spreadsheet::read_xlsx_file(target);
  ASSERT_EQ(back.row_count(), c.rows);
  const std::vector<std::string> first = {"a & b <c> \"d\"", "_x0041_ stays", "  blanks at both ends\n",
                                          "bad \uFFFD byte, \x01"};
  for (std::size_t row = 0; row < first.size(); ++row) EXPECT_EQ(back.cell(row, 0).text, first[row]);
  for (std::size_t row = 0; row < c.rows; ++row) ASSERT_EQ(back.cell(row, 1).text, long_text) << "row " << row;
  const bool in_shared_strings = part_size(target, "xl/sharedStrings.xml") > 0;
  EXPECT_EQ(in_shared_strings, c.written_once);
  EXPECT_EQ(part_size(target, "xl/worksheets/sheet1.xml") > c.rows * c.text_length, !c.written_once);

  const std::optional<std::string> dump = openpyxl_dump(target);
  if (!dump) GTEST_SKIP() << kOpenpyxlMissing;
  // openpyxl decodes the underscore's escape in shared strings only, and shows other
  // escapes as stored.
  const std::string u = c.written_once ? "_" : "_x005F_";
  const std::string o =
      "str:21:04:0501002:1, " + u + "x0042_ & <b>_x0002_ " + std::string(c.text_length - head.size(), '7');
  EXPECT_EQ(dump->substr(0, dump->find('\n', dump->find("blanks") + 30) + 1),
            "1\nstr:Текст | str:Long\nstr:a & b <c> \"d\" | " + o + "\nstr:" + u + "x0041_ stays | " + o +
                "\nstr:  blanks at both ends\n | " + o + "\n");
}

INSTANTIATE_TEST_SUITE_P(XlsxWriter, XlsxWriterTexts,
                         ::testing::Values(SharedTextCase{"few_rows", 5, 2000, false},
                                           SharedTextCase{"many_rows", 150, 30000, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(XlsxWriter, MissingFolderFailsAndCreatesNothing) {
  TempDir dir;
  EXPECT_THROW(spreadsheet::write_xlsx_file(typed_table(), dir.path() / "absent" / "out.xlsx"),
               std::filesystem::filesystem_error);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "absent"));
}

TEST(XlsxWriter, ReadOnlyTargetKeepsEarlierFile) {
  TempDir dir;
  const auto target = dir.write("out.xlsx", "earlier");
  std::filesystem::permissions(target, std::filesystem::perms::owner_read);
  EXPECT_THROW(spreadsheet::write_xlsx_file(typed_table(), target), std::filesystem::filesystem_error);
  EXPECT_EQ(read_file(target), "earlier");
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

TEST(XlsxWriter, ReplacesAnEarlierWorkbook) {
  TempDir dir;
  const auto target = dir.write("out.xlsx", "earlier");
  spreadsheet::write_xlsx_file(typed_table(), target);
  EXPECT_EQ(spreadsheet::read_xlsx_file(target).row_count(), 40u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

// A workbook is left as it is only when the one it would write shows the same: any cell's value
// or kind, a label, a row or a link changes the fingerprint.
TEST(XlsxWriter, ContentFingerprintTellsEveryChangeOfWhatIsShown) {
  const std::uint64_t base = spreadsheet::xlsx_content_fingerprint(typed_table());
  EXPECT_EQ(spreadsheet::xlsx_content_fingerprint(typed_table()), base);
  const std::vector<spreadsheet::CellLink> link = {{1, 0, "external:matching_cadastral_files/a.xml"}};
  const std::uint64_t linked = spreadsheet::xlsx_content_fingerprint(typed_table(), link);
  EXPECT_NE(linked, base);
  EXPECT_NE(spreadsheet::xlsx_content_fingerprint(typed_table(), {{1, 0, "external:matching_cadastral_files/b.xml"}}),
            linked);

  struct Change {
    const char* what;
    void (*apply)(Table&);
  };
  const Change changes[] = {
      {"a text", [](Table& t) { t.set_text(0, 0, t.add_text("Текст2")); }},
      {"a number as text", [](Table& t) { t.set_text(0, 1, t.add_text("7")); }},
      {"an empty cell filled", [](Table& t) { t.set_text(2, 0, t.add_text("новое")); }},
      {"a column added", [](Table& t) { t.set_column_text("Найденные файлы", ""); }},
  };
  for (const Change& change : changes) {
    Table table = typed_table();
    change.apply(table);
    EXPECT_NE(spreadsheet::xlsx_content_fingerprint(table), base) << change.what;
  }
}

}  // namespace
}  // namespace morwick::testing
