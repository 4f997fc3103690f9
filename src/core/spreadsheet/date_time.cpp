/*
 * Converts between day counts, civil dates and Excel serials, and parses ISO-style text into day
 * counts. The calendar arithmetic runs on days from 1970-01-01, and days_from_civil and
 * civil_from_days apply kEpochShift at the boundary. The parser hands one position through small
 * read helpers, each starting where the last one stopped. No state is kept between calls.
 */
#include "spreadsheet/date_time.hpp"

#include <charconv>
#include <cmath>

namespace morwick::spreadsheet {
namespace {

// 1899-12-30 counted from 1970-01-01.
constexpr std::int64_t kEpochShift = -25569;
constexpr double kLastRepresentableDay = 2958466.0;  // 10000-01-01

// Howard Hinnant's days_from_civil, counted from 1970-01-01.
std::int64_t unix_days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // Years run from March, so a leap day comes last and shifts no later month.
  y -= m <= 2;
  // Integer division truncates toward zero; the 399 makes it round down, so year -1 gives era -1
  // and yoe 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Days before the month, with March as 0. For 1970-01-01 the month is 10, doy 306, yoe 369 and
  // doe 135080; 4 * 146097 + 135080 - 719468 is 0.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civil_from_unix_days(std::int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Removes the leap days before dividing by 365. The last term matters only on day 146096 of an
  // era, which would otherwise land in year 400 instead of 399.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2));
}

bool read_digits(std::string_view text, std::size_t& pos, std::size_t count, int& value) {
  if (pos + count > text.size()) return false;
  const char* first = text.data() + pos;
  const auto [end, error] = std::from_chars(first, first + count, value);
  // from_chars may stop early, as on "1:" with a count of 2, so the end is compared too; pos moves
  // only on success.
  if (error != std::errc() || end != first + count) return false;
  pos += count;
  return true;
}

bool expect(std::string_view text, std::size_t& pos, char c) {
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

// HH:MM:SS[.fff...] from pos; adds the fraction of a day to seconds_of_day.
bool read_time(std::string_view text, std::size_t& pos, double& seconds_of_day) {
  int hour = 0, minute = 0, second = 0;
  if (!read_digits(text, pos, 2, hour) || !expect(text, pos, ':') || !read_digits(text, pos, 2, minute) ||
      !expect(text, pos, ':') || !read_digits(text, pos, 2, second)) {
    return false;
  }
  // Second 60 is let through: 23:59:60 gives 86400 seconds, the next midnight.
  if (hour > 23 || minute > 59 || second > 60) return false;
  double fraction = 0;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    double scale = 0.1;
    const std::size_t start = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      fraction += (text[pos] - '0') * scale;
      scale /= 10;
      ++pos;
    }
    if (pos == start) return false;
  }
  seconds_of_day = hour * 3600.0 + minute * 60.0 + second + fraction;
  return true;
}

}  // namespace

std::int64_t days_from_civil(int year, int month, int day) {
  return unix_days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kEpochShift;
}

CivilDateTime civil_from_days(double days) {
  // Rounding comes before the split, so a carry reaches seconds, minutes, hours and the date
  // alike.
  const auto total_ms = static_cast<std::int64_t>(std::llround(days * 86400000.0));
  std::int64_t whole_days = total_ms / 86400000;
  std::int64_t ms_of_day = total_ms % 86400000;
  // Keeps the time of day positive: -0.25 becomes 18:00 on the day before, 1899-12-29.
  if (ms_of_day < 0) {
    ms_of_day += 86400000;
    --whole_days;
  }
  CivilDateTime civil;
  civil_from_unix_days(whole_days + kEpochShift, civil.year, civil.month, civil.day);
  civil.hour = static_cast<int>(ms_of_day / 3600000);
  civil.minute = static_cast<int>(ms_of_day / 60000 % 60);
  civil.second = static_cast<int>(ms_of_day / 1000 % 60);
  civil.millisecond = static_cast<int>(ms_of_day % 1000);
  return civil;
}

double days_from_excel_serial(double serial, bool date1904) {
  // 1904-01-01, serial 0 in that system, is day 1462.
  if (date1904) return serial + 1462.0;
  // Serials 1 to 59 lie before the phantom 1900-02-29 and are one day short.
  if (serial >= 1.0 && serial < 60.0) return serial + 1.0;
  return serial;
}

// Undoes the 1900 branch above: day 60 (1900-02-28) gives 59 and day 61 gives 61, so the phantom
// day is never written.
double excel_serial_from_days(double days) {
  if (days >= 2.0 && days < 61.0) return days - 1.0;
  return days;
}

// NaN fails both comparisons and is refused.
bool is_representable_day_count(double days) { return days >= 0.0 && days < kLastRepresentableDay; }

std::optional<double> parse_iso_date_time(std::string_view text) {
  std::size_t pos = 0;
  double seconds = 0;
  if (text.size() >= 3 && text[2] == ':') {
    if (!read_time(text, pos, seconds) || pos != text.size()) return std::nullopt;
    return seconds / 86400.0;
  }
  int year = 0, month = 0, day = 0;
  if (!read_digits(text, pos, 4, year) || !expect(text, pos, '-') || !read_digits(text, pos, 2, month) ||
      !expect(text, pos, '-') || !read_digits(text, pos, 2, day)) {
    return std::nullopt;
  }
  if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  double days = static_cast<double>(days_from_civil(year, month, day));
  if (pos < text.size()) {
    if (text[pos] != 'T' && text[pos] != ' ') return std::nullopt;
    ++pos;
    if (!read_time(text, pos, seconds)) return std::nullopt;
    // The Z shifts nothing; any other zone suffix is refused by the length check below.
    if (pos < text.size() && text[pos] == 'Z') ++pos;
    if (pos != text.size()) return std::nullopt;
    days += seconds / 86400.0;
  }
  return days;
}

}  // namespace morwick::spreadsheet
