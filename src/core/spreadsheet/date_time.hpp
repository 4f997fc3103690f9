// Calendar arithmetic for dates in cells: days since 1899-12-30 (fractions are the time
// of day) to and from civil dates, and Excel's two serial-number systems.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace morwick::spreadsheet {

struct CivilDateTime {
  int year = 1899;
  int month = 12;
  int day = 30;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

// Days since 1899-12-30 of a civil date (proleptic Gregorian calendar).
std::int64_t days_from_civil(int year, int month, int day);

// The civil date and time of a day count, rounded to the millisecond.
CivilDateTime civil_from_days(double days);

// Excel serials to day counts. The 1900 system counts 1900-01-01 as day 1 and has a day
// 60 (1900-02-29) that never was; the 1904 system counts from 1904-01-01 as day 0.
double days_from_excel_serial(double serial, bool date1904);
// The 1900-system serial of a day count (what a written workbook stores).
double excel_serial_from_days(double days);

// Day counts within the range a spreadsheet can show (0001 is refused, 9999-12-31 is the
// last day), so that a number with a date format but an impossible value stays a number.
bool is_representable_day_count(double days);

// "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS[.fff]", "YYYY-MM-DDTHH:MM:SS[.fff][Z]" or
// "HH:MM:SS[.fff]" to a day count; empty when the text is none of these.
std::optional<double> parse_iso_date_time(std::string_view text);

}  // namespace morwick::spreadsheet
