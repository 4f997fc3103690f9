// Text forms of cell values, date arithmetic and the date kinds of number formats.
#include <gtest/gtest.h>

#include <ostream>

#include "spreadsheet/cell_value.hpp"
#include "spreadsheet/date_time.hpp"
#include "spreadsheet/number_format.hpp"
#include "spreadsheet/ooxml_text.hpp"
#include "support/case_name.hpp"

namespace morwick::spreadsheet {
namespace {

// One row of the table below: the name becomes part of the test's name, the value is what
// text_form is given.
struct TextFormCase {
  const char* name;
  CellValue value;
  std::string expected;

  // GoogleTest finds this friend by argument-dependent lookup and prints the case name; without it
  // a failure would show the raw bytes of the struct.
  friend void PrintTo(const TextFormCase& c, std::ostream* os) { *os << c.name; }
};

class TextForm : public ::testing::TestWithParam<TextFormCase> {};

TEST_P(TextForm, IsStable) { EXPECT_EQ(text_form(GetParam().value), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Values, TextForm,
    ::testing::Values(
        TextFormCase{"TextKeptAsIs", CellValue::of_text(" 21:04:0501002:37\n"), " 21:04:0501002:37\n"},
        TextFormCase{"WholeNumber", CellValue::of_number(37), "37"},
        TextFormCase{"NegativeZero", CellValue::of_number(-0.0), "0"},
        TextFormCase{"NegativeNumber", CellValue::of_number(-2), "-2"},
        TextFormCase{"Fraction", CellValue::of_number(0.1), "0.1"},
        TextFormCase{"LargeNumberInExponentForm", CellValue::of_number(1e15), "1e+15"},
        TextFormCase{"FifteenDigitNumberInFull", CellValue::of_number(123456789012345), "123456789012345"},
        TextFormCase{"True", CellValue::of_boolean(true), "TRUE"},
        TextFormCase{"False", CellValue::of_boolean(false), "FALSE"},
        TextFormCase{"Date", CellValue::of_date(CellKind::date, 45063), "2023-05-17"},
        TextFormCase{"DateTime", CellValue::of_date(CellKind::date_time, 45063.5 + 1.0 / 86400), "2023-05-17 12:00:01"},
        TextFormCase{"TimeWithMilliseconds", CellValue::of_date(CellKind::time, 0.75 + 0.25 / 86400), "18:00:00.250"},
        TextFormCase{"TimeOverADay", CellValue::of_date(CellKind::time, 1.5), "36:00:00"},
        TextFormCase{"Missing", CellValue::missing(), ""}),
    testing::name_of_case<TextFormCase>);

// Excel counts a 29 February 1900 that never existed, as serial 60. The day count used here has no
// such day and agrees with the serials from 61 on, so serials before the gap move up by one:
// serial 1 becomes day 2. With the flag true, serial 0 is 1904-01-01.
TEST(DateTime, ExcelSerialsSkipThePhantomLeapDay) {
  EXPECT_EQ(text_form(CellValue::of_date(CellKind::date, days_from_excel_serial(1, false))), "1900-01-01");
  EXPECT_EQ(text_form(CellValue::of_date(CellKind::date, days_from_excel_serial(61, false))), "1900-03-01");
  EXPECT_EQ(text_form(CellValue::of_date(CellKind::date, days_from_excel_serial(1, true))), "1904-01-02");
  // 59 and 61 lie on either side of the gap, where a wrong shift back would show. A quarter day is
  // exact in binary, so plain equality of doubles is enough.
  for (const double serial : {1.0, 59.0, 61.0, 45063.25}) {
    EXPECT_EQ(excel_serial_from_days(days_from_excel_serial(serial, false)), serial);
  }
  EXPECT_EQ(days_from_civil(2023, 5, 17), 45063);
}

TEST(DateTime, ParsesIsoTextsOnly) {
  EXPECT_EQ(parse_iso_date_time("2023-05-17"), 45063.0);
  EXPECT_EQ(parse_iso_date_time("2023-05-17 06:00:00"), 45063.25);
  EXPECT_EQ(parse_iso_date_time("06:00:00"), 0.25);
  // Each text but the empty one breaks a single rule: a month of one digit, month 13, another
  // field order, a T with no time after it, hour 25, a character left over at the end.
  for (const char* text : {"", "2023-5-17", "2023-13-01", "17.05.2023", "2023-05-17T", "25:00:00", "2023-05-17x"}) {
    EXPECT_FALSE(parse_iso_date_time(text).has_value()) << text;
  }
}

struct FormatCase {
  const char* name;
  const char* code;
  CellKind expected;

  friend void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }
};

class FormatCode : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatCode, HasDateKind) {
  EXPECT_EQ(kind_of_format_code(GetParam().code), GetParam().expected) << GetParam().code;
}

// Letters in quotes and colour names in brackets must not count, or "day" and [Red] would make
// dates; [h] and [mm] are bracketed too, yet they mean elapsed time. The letter m depends on its
// neighbours: minutes in h:mm and mm:ss, a month in mmm-yy. The first section alone decides, so dd
// after the semicolon leaves 0.00 a number.
INSTANTIATE_TEST_SUITE_P(Codes, FormatCode,
                         ::testing::Values(FormatCase{"General", "General", CellKind::number},
                                           FormatCase{"DecimalPlaces", "0.00", CellKind::number},
                                           FormatCase{"Scientific", "0.00E+00", CellKind::number},
                                           FormatCase{"GroupedWithQuotedCurrency", "#,##0 \"руб.\"", CellKind::number},
                                           FormatCase{"QuotedDateLetters", "\"day\" 0", CellKind::number},
                                           FormatCase{"ColorInBrackets", "[Red]0.00", CellKind::number},
                                           FormatCase{"DayMonthYear", "dd.mm.yyyy", CellKind::date},
                                           FormatCase{"LocaleTagDate", "[$-419]d mmmm yyyy", CellKind::date},
                                           FormatCase{"MonthNameYear", "mmm-yy", CellKind::date},
                                           FormatCase{"UpperCaseDateWithTextSection", "DD.MM.YYYY;@", CellKind::date},
                                           FormatCase{"IsoDateTime", "yyyy-mm-dd hh:mm", CellKind::date_time},
                                           FormatCase{"DateTimeWithAmPm", "m/d/yy h:mm AM/PM", CellKind::date_time},
                                           FormatCase{"HoursMinutes", "h:mm", CellKind::time},
                                           FormatCase{"MinutesSeconds", "mm:ss", CellKind::time},
                                           FormatCase{"ElapsedHours", "[h]:mm:ss", CellKind::time},
                                           FormatCase{"ElapsedMinutes", "[mm]", CellKind::time},
                                           FormatCase{"DateLettersOnlyInSecondSection", "0.00;[Red]dd",
                                                      CellKind::number}),
                         testing::name_of_case<FormatCase>);

TEST(NumberFormat, BuiltInDateFormats) {
  EXPECT_EQ(kind_of_builtin_format(0), CellKind::number);
  EXPECT_EQ(kind_of_builtin_format(14), CellKind::date);
  EXPECT_EQ(kind_of_builtin_format(22), CellKind::date_time);
  EXPECT_EQ(kind_of_builtin_format(20), CellKind::time);
  EXPECT_EQ(kind_of_builtin_format(49), CellKind::number);
}

TEST(OoxmlText, CellReferences) {
  const auto xfd = parse_cell_reference("$XFD$1048576");
  ASSERT_TRUE(xfd);
  // The reference names the last cell of a sheet. Both results are zero-based: XFD is 24 * 676 + 6
  // * 26 + 4 = 16384, less one.
  EXPECT_EQ(xfd->row, 1048575u);
  EXPECT_EQ(xfd->column, 16383u);
  // Row 0 matters most here: rows are counted from 1, and taking one away from zero would wrap the
  // unsigned index.
  for (const char* bad : {"", "A", "12", "A0", "A1B", "AAAAA1", "A123456789"}) {
    EXPECT_FALSE(parse_cell_reference(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace morwick::spreadsheet
