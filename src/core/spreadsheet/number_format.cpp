/*
 * Decides from a built-in id or a format code whether a number is shown as a date, a time, both or
 * a plain number. A code is judged in two passes: the first drops literals and other decoration
 * and keeps one letter per run of date or time codes, the second reads those letters with their
 * neighbours. Both functions depend on their argument alone.
 */
#include "spreadsheet/number_format.hpp"

#include <cctype>
#include <string>

namespace morwick::spreadsheet {
namespace {

// Only text is lowered, so prefix must be given in lower case. pos must not exceed text.size(), or
// the subtraction wraps.
bool starts_with_ignoring_case(std::string_view text, std::size_t pos, std::string_view prefix) {
  if (text.size() - pos < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[pos + i])) != prefix[i]) return false;
  }
  return true;
}

}  // namespace

CellKind kind_of_builtin_format(std::uint32_t id) {
  if ((id >= 14 && id <= 17) || id == 30 || id == 31 || id == 34 || id == 35 || (id >= 50 && id <= 58) || id == 27 ||
      id == 28 || id == 29 || id == 36) {
    return CellKind::date;
  }
  if (id == 22) return CellKind::date_time;
  if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47) || id == 32 || id == 33) return CellKind::time;
  // An id in none of the lists counts as a plain number.
  return CellKind::number;
}

CellKind kind_of_format_code(std::string_view code) {
  bool has_date = false;
  bool has_time = false;
  std::string codes;  // one letter per run of y, m, d, h or s, in order
  for (std::size_t pos = 0; pos < code.size(); ++pos) {
    const char c = code[pos];
    // "0;yyyy" is therefore a number format.
    if (c == ';') break;  // the first section decides
    if (c == '"') {
      const std::size_t close = code.find('"', pos + 1);
      // An unclosed quote ends the scan, and the letters collected so far decide.
      if (close == std::string_view::npos) break;
      pos = close;
      continue;
    }
    if (c == '\\' || c == '_' || c == '*') {
      ++pos;  // the next character is a literal, a space width or a fill
      continue;
    }
    // Skipping the brackets whole keeps the d of [Red] from counting as a day.
    if (c == '[') {
      const std::size_t close = code.find(']', pos + 1);
      if (close == std::string_view::npos) break;
      const std::string_view inside = code.substr(pos + 1, close - pos - 1);
      // [h], [mm], [ss]: elapsed time; anything else is a colour, condition or locale.
      if (!inside.empty() && inside.find_first_not_of("hHmMsS") == std::string_view::npos) has_time = true;
      pos = close;
      continue;
    }
    if (starts_with_ignoring_case(code, pos, "general")) {
      // Six here and one from the loop step pass all seven letters; the two skips below count the
      // same way.
      pos += 6;
      continue;
    }
    // Has to be tested before single letters, or the m in the marker would be collected as a month
    // or minute code.
    if (starts_with_ignoring_case(code, pos, "am/pm")) {
      has_time = true;
      pos += 4;
      continue;
    }
    if (starts_with_ignoring_case(code, pos, "a/p")) {
      has_time = true;
      pos += 2;
      continue;
    }
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Reduces a run to one letter: "yyyy-mm-dd" leaves "ymd".
    const bool same_run = pos > 0 && std::tolower(static_cast<unsigned char>(code[pos - 1])) == lower;
    if (std::string_view("ymdhs").find(lower) != std::string_view::npos && !same_run) codes.push_back(lower);
  }
  // A separate pass, because an m depends on the letter after it as well as the one before:
  // "hh:mm" leaves "hm" and "mm:ss" leaves "ms", both times, while "dd.mm.yyyy" leaves "dmy", a
  // date.
  for (std::size_t i = 0; i < codes.size(); ++i) {
    switch (codes[i]) {
      case 'y':
      case 'd':
        has_date = true;
        break;
      case 'h':
      case 's':
        has_time = true;
        break;
      case 'm': {
        // Minutes right after an hour or right before seconds; a month otherwise.
        const bool minutes = (i > 0 && codes[i - 1] == 'h') || (i + 1 < codes.size() && codes[i + 1] == 's');
        (minutes ? has_time : has_date) = true;
        break;
      }
      default:
        break;
    }
  }
  if (has_date && has_time) return CellKind::date_time;
  if (has_date) return CellKind::date;
  if (has_time) return CellKind::time;
  return CellKind::number;
}

}  // namespace morwick::spreadsheet
