/*
 * Builds the text form of a cell value by appending to the caller's string, so that many values
 * can share one buffer; text_form wraps this for a single value. Date kinds are first split into
 * civil fields, which the padded helpers then write out.
 */
#include "spreadsheet/cell_value.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "spreadsheet/date_time.hpp"

namespace morwick::spreadsheet {
namespace {

void append_number(double number, std::string& out) {
  char buffer[32];
  if (number == 0) {
    out.push_back('0');  // also for -0
    return;
  }
  // The bound is tested before the cast, so the value fits a long long and is converted exactly.
  // Fractions, larger values, infinities and NaN go to the shortest form below.
  if (std::trunc(number) == number && std::fabs(number) < 1e15) {
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(number));
    out.append(buffer, end);
    return;
  }
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number);
  out.append(buffer, end);
}

// width is a minimum: 7 becomes "07", while 125 hours stay "125".
void append_padded(int value, int width, std::string& out) {
  char buffer[16];
  const int length = std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
  out.append(buffer, static_cast<std::size_t>(length));
}

void append_clock(const CivilDateTime& civil, int hours, std::string& out) {
  append_padded(hours, 2, out);
  out.push_back(':');
  append_padded(civil.minute, 2, out);
  out.push_back(':');
  append_padded(civil.second, 2, out);
  if (civil.millisecond != 0) {
    out.push_back('.');
    append_padded(civil.millisecond, 3, out);
  }
}

void append_date(const CivilDateTime& civil, std::string& out) {
  append_padded(civil.year, 4, out);
  out.push_back('-');
  append_padded(civil.month, 2, out);
  out.push_back('-');
  append_padded(civil.day, 2, out);
}

}  // namespace

void append_text_form(const CellValue& value, std::string& out) {
  switch (value.kind) {
    case CellKind::missing:
      return;
    case CellKind::text:
      out.append(value.text);
      return;
    case CellKind::number:
      append_number(value.number, out);
      return;
    case CellKind::boolean:
      out.append(value.number != 0 ? "TRUE" : "FALSE");
      return;
    case CellKind::date:
      append_date(civil_from_days(value.number), out);
      return;
    case CellKind::date_time: {
      const CivilDateTime civil = civil_from_days(value.number);
      append_date(civil, out);
      out.push_back(' ');
      append_clock(civil, civil.hour, out);
      return;
    }
    case CellKind::time: {
      const CivilDateTime civil = civil_from_days(value.number);
      // A duration beyond one day keeps counting hours ("25:30:00").
      const auto whole_days = static_cast<long long>(std::floor(value.number + 0.5 / 86400000.0));
      append_clock(civil, static_cast<int>(civil.hour + 24 * std::max(0LL, whole_days)), out);
      return;
    }
  }
}

std::string text_form(const CellValue& value) {
  std::string out;
  append_text_form(value, out);
  return out;
}

}  // namespace morwick::spreadsheet
