// One value of a table cell: missing, text, number, truth value, or a date, a date and
// time, or a time of day. Every value has a text form (see text_form below).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace morwick::spreadsheet {

enum class CellKind : std::uint8_t { missing, text, number, boolean, date, date_time, time };

// A cell's value as the table hands it out or takes it in. Text is a view: into the
// table's text store when read, into the caller's text when set.
struct CellValue {
  CellKind kind = CellKind::missing;
  // number: the number; date kinds: days since 1899-12-30 (the day before Excel's day 1,
  // without Excel's 1900-02-29); boolean: 1 or 0.
  double number = 0;
  std::string_view text;

  static CellValue missing() { return {}; }
  static CellValue of_text(std::string_view text) { return {CellKind::text, 0, text}; }
  static CellValue of_number(double number) { return {CellKind::number, number, {}}; }
  static CellValue of_boolean(bool value) { return {CellKind::boolean, value ? 1.0 : 0.0, {}}; }
  // kind is one of date, date_time, time.
  static CellValue of_date(CellKind kind, double days) { return {kind, days, {}}; }

  bool is_missing() const { return kind == CellKind::missing; }

  friend bool operator==(const CellValue&, const CellValue&) = default;
};

// The text form of a value:
//   text       the text exactly as stored
//   number     integral values below 1e15 without a fraction ("37", "-2"); others in the
//              shortest form that reads back to the same number ("0.1", "1e+20")
//   boolean    "TRUE" or "FALSE", as spreadsheet applications show them
//   date       "YYYY-MM-DD"; date_time "YYYY-MM-DD HH:MM:SS"; time "HH:MM:SS" (hours may
//              pass 23 for durations); seconds rounded, ".mmm" added when a fraction remains
//   missing    the empty text
std::string text_form(const CellValue& value);
void append_text_form(const CellValue& value, std::string& out);

}  // namespace morwick::spreadsheet
