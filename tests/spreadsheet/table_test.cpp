// The table: columns set by label in place or at the end, single cells, and columns
// whose values lie far apart.
#include <gtest/gtest.h>

#include "spreadsheet/spreadsheet_error.hpp"
#include "spreadsheet/table_builder.hpp"
#include "xlsx_package.hpp"

namespace morwick::spreadsheet {
namespace {

// Two columns and three data rows under the label row. The second label is the number 0, and its
// column has a value in the middle row only, so the first and last rows start out missing.
Table two_by_three() {
  TableBuilder builder;
  builder.add_cell(0, 0, CellValue::of_text("A"));
  builder.add_cell(0, 1, CellValue::of_number(0));
  for (std::uint32_t row = 1; row <= 3; ++row) {
    builder.add_cell(row, 0, CellValue::of_number(row));
    if (row == 2) builder.add_cell(row, 1, CellValue::of_boolean(true));
  }
  return builder.finish();
}

TEST(Table, SetsColumnsInPlaceOrAtTheEnd) {
  Table table = two_by_three();
  EXPECT_EQ(table.set_column_text("0", "x"), 1u);  // the numeric label 0 by its text form
  EXPECT_EQ(table.set_column_text("New", ""), 2u);
  table.set_text(2, 2, table.add_text("filled"));
  EXPECT_EQ(testing::describe_table(table),
            "\"A\" | 0 | \"New\"\n1 | \"x\" | \"\"\n2 | \"x\" | \"\"\n3 | \"x\" | \"filled\"\n");
  // Row 3 is the first one past the end, as data rows are counted from 0 without the label row.
  EXPECT_THROW(table.set_text(3, 0, table.add_text("x")), std::out_of_range);
}

TEST(Table, ColumnWithFarApartValuesStaysSmallAndReadsBack) {
  TableBuilder builder;
  builder.add_cell(0, 0, CellValue::of_text("A"));
  builder.add_cell(1, 0, CellValue::of_number(1));
  builder.add_cell(3, 0, CellValue::of_number(3));  // a short gap stays dense
  // Sheet row 500000 is data row 499999, since row 0 holds the label. The column then keeps four
  // entries: data rows 0 to 2, the empty one among them, and the far one.
  builder.add_cell(500000, 0, CellValue::of_number(4));
  Table table = builder.finish();
  EXPECT_TRUE(table.column(0).is_sparse());
  EXPECT_EQ(table.column(0).entry_count(), 4u);
  EXPECT_EQ(text_form(table.cell(2, 0)), "3");
  EXPECT_TRUE(table.cell(3, 0).is_missing());
  EXPECT_EQ(text_form(table.cell(499999, 0)), "4");
  // Setting one cell makes the column dense again, values kept.
  table.set_text(10, 0, table.add_text("x"));
  EXPECT_FALSE(table.column(0).is_sparse());
  EXPECT_EQ(text_form(table.cell(499999, 0)), "4");
  EXPECT_EQ(text_form(table.cell(10, 0)), "x");
}

TEST(Table, LabelRowOnlyGivesColumnsWithoutRows) {
  TableBuilder builder;
  // The first row with a cell becomes the label row, even at sheet row 4, so no data rows remain.
  // Column 0 has no label of its own and gets one made from its index.
  builder.add_cell(4, 1, CellValue::of_text("B"));
  const Table table = builder.finish();
  EXPECT_EQ(table.row_count(), 0u);
  EXPECT_EQ(table.label_texts(), (std::vector<std::string>{"Unnamed: 0", "B"}));
  EXPECT_EQ(TableBuilder().finish().column_count(), 0u);
}

// A label that repeats gets the first free suffix, also among thousands of equal labels.
TEST(Table, RepeatedLabelsGetTheFirstFreeSuffix) {
  TableBuilder builder;
  const std::vector<std::string> labels = {"A", "A.1", "A", "B", "A", "A.2.1", "A.2", "A.2"};
  for (std::uint32_t column = 0; column < labels.size(); ++column) {
    builder.add_cell(0, column, CellValue::of_text(labels[column]));
  }
  // A suffix already in use is passed over, whether it was read or made: the third label finds A.1
  // taken and becomes A.2. The later, real A.2 then has to give way, finds A.2.1 taken and becomes
  // A.2.2.
  EXPECT_EQ(builder.finish().label_texts(),
            (std::vector<std::string>{"A", "A.1", "A.2", "B", "A.3", "A.2.1", "A.2.2", "A.2.3"}));

  // The same builder is filled again, so finish() must have left it empty. With 16384 equal
  // labels, trying suffixes from 1 for each would take about 134 million steps.
  for (std::uint32_t column = 0; column < kMaxSheetColumns; ++column) {
    builder.add_cell(0, column, CellValue::of_text("КН"));
  }
  const Table table = builder.finish();
  EXPECT_EQ(table.label_text(0), "КН");
  EXPECT_EQ(table.label_text(1), "КН.1");
  EXPECT_EQ(table.label_text(kMaxSheetColumns - 1), "КН.16383");
}

TEST(Table, TextStoreKeepsLongAndManyTexts) {
  TextStore store;
  const std::string long_text(3 << 20, 'x');
  std::vector<TextStore::Id> ids;
  // Ids are kept instead of views, so the checks do not depend on earlier views staying valid
  // while the store grows.
  for (int i = 0; i < 100000; ++i) ids.push_back(store.add("text " + std::to_string(i)));
  const TextStore::Id long_id = store.add(long_text);
  ids.push_back(store.add("after"));
  EXPECT_EQ(store.view(ids[0]), "text 0");
  EXPECT_EQ(store.view(ids[99999]), "text 99999");
  EXPECT_EQ(store.view(long_id), long_text);
  EXPECT_EQ(store.view(ids.back()), "after");
  // Reads one past the end of the view: the store keeps a zero after the text, here one of 3 MiB.
  EXPECT_EQ(store.view(long_id).data()[long_text.size()], '\0');
  EXPECT_EQ(store.view(store.add("")), "");
}

}  // namespace
}  // namespace morwick::spreadsheet
