#include "formula_cells.hpp"

#include <bit>
#include <optional>
#include <string>

#include "compound_file.hpp"
#include "formula_expression.hpp"
#include "little_endian.hpp"
#include "spreadsheet/date_time.hpp"
#include "spreadsheet/number_format.hpp"
#include "text/unicode_text.hpp"

namespace morwick::spreadsheet {
namespace {

constexpr std::uint16_t kBof = 0x0809;
constexpr std::uint16_t kEof = 0x000A;
constexpr std::uint16_t kBoundSheet = 0x0085;
constexpr std::uint16_t kFormula = 0x0006;
constexpr std::uint16_t kString = 0x0207;
constexpr std::uint16_t kContinue = 0x003C;
constexpr std::uint16_t kBoolErr = 0x0205;
constexpr std::uint16_t kSharedFormula = 0x04BC;
constexpr std::uint16_t kArray = 0x0221;
constexpr std::uint16_t kTable = 0x0236;
constexpr std::uint16_t kFormat = 0x041E;
constexpr std::uint16_t kExtendedFormat = 0x00E0;
constexpr std::uint16_t kDateMode = 0x0022;
constexpr std::uint16_t kBiff8 = 0x0600;

struct Record {
  std::uint16_t type = 0;
  std::string_view data;
};

// The records of a stream in order, each checked to lie inside it.
class Records {
 public:
  Records(std::string_view stream, std::size_t at) : stream_(stream), at_(at) {}
  std::optional<Record> next() {
    if (at_ + 4 > stream_.size()) return std::nullopt;
    const std::uint16_t type = u16_at(stream_, at_);
    const std::uint16_t size = u16_at(stream_, at_ + 2);
    if (at_ + 4 + size > stream_.size()) return std::nullopt;
    Record record{type, stream_.substr(at_ + 4, size)};
    at_ += 4 + std::size_t{size};
    return record;
  }
  // The type of the next record without taking it; nothing when next() would give none.
  std::optional<std::uint16_t> peek() const {
    if (at_ + 4 > stream_.size() || at_ + 4 + u16_at(stream_, at_ + 2) > stream_.size()) return std::nullopt;
    return u16_at(stream_, at_);
  }

 private:
  std::string_view stream_;
  std::size_t at_;
};

// A STRING record's text, its CONTINUE records following: each piece starts with a flag for
// the width of its characters (one byte, or UTF-16).
std::optional<std::string> string_record_text(const Record& first, Records& records) {
  if (first.data.size() < 3) return std::nullopt;
  std::size_t left = u16_at(first.data, 0);
  std::string text;
  std::string_view piece = first.data.substr(2);
  while (true) {
    if (piece.empty()) return std::nullopt;
    const bool wide = (static_cast<unsigned char>(piece[0]) & 0x01) != 0;
    piece.remove_prefix(1);
    std::uint32_t high_surrogate = 0;
    while (left > 0 && !piece.empty()) {
      std::uint32_t unit = 0;
      if (wide) {
        if (piece.size() < 2) return std::nullopt;
        unit = u16_at(piece, 0);
        piece.remove_prefix(2);
      } else {
        unit = static_cast<unsigned char>(piece[0]);
        piece.remove_prefix(1);
      }
      --left;
      if (unit >= 0xD800 && unit < 0xDC00) {
        high_surrogate = unit;
        continue;
      }
      if (unit >= 0xDC00 && unit < 0xE000 && high_surrogate != 0) {
        unit = 0x10000 + ((high_surrogate - 0xD800) << 10) + (unit - 0xDC00);
      } else if (unit >= 0xD800 && unit < 0xE000) {
        unit = 0xFFFD;
      }
      high_surrogate = 0;
      append_utf8(text, unit);
    }
    if (left == 0) return text;
    if (records.peek() != kContinue) return std::nullopt;
    piece = records.next()->data;
  }
}

// What the globals say of a cell's number: the kind its format shows (a date, a time, a
// plain number), by the cell's XF index, and the date system.
struct NumberFormats {
  std::map<std::uint16_t, CellKind> custom;  // by format id
  std::vector<std::uint16_t> format_of_xf;   // the format id of each XF, in order
  bool date1904 = false;

  CellKind kind_of_xf(std::uint16_t xf) const {
    if (xf >= format_of_xf.size()) return CellKind::number;
    const std::uint16_t id = format_of_xf[xf];
    const auto found = custom.find(id);
    return found != custom.end() ? found->second : kind_of_builtin_format(id);
  }

  // A formula's number as the cell shows it: a date or time where its format says so.
  CellValue value_of(double number, std::uint16_t xf) const {
    const CellKind kind = kind_of_xf(xf);
    if (kind == CellKind::number) return CellValue::of_number(number);
    const double days = kind == CellKind::time ? number : days_from_excel_serial(number, date1904);
    return is_representable_day_count(days) ? CellValue::of_date(kind, days) : CellValue::of_number(number);
  }
};

// Whether a formula's result may be a text, from its own tokens or its shared formula's; a
// shared formula not seen is taken as one that may.
bool may_give_text(std::string_view tokens,
                   const std::map<std::pair<std::uint16_t, std::uint16_t>, bool>& shared_may_give_text) {
  const ExpressionTexts texts = inspect_expression(tokens);
  if (!texts.shared_formula_at) return texts.may_give_text;
  const auto shared = shared_may_give_text.find(*texts.shared_formula_at);
  return shared == shared_may_give_text.end() || shared->second;
}

}  // namespace

const CellValue* FormulaCells::find(std::uint32_t row, std::uint16_t column) const {
  const auto found = values.find({row, column});
  return found == values.end() ? nullptr : &found->second;
}

FormulaCells read_formula_cells(std::string_view file_bytes) {
  const std::optional<std::string> workbook = CompoundFile(file_bytes).stream("Workbook");
  if (!workbook) return {};
  return read_formula_records(*workbook);
}

FormulaCells read_formula_records(std::string_view workbook_stream) {
  FormulaCells cells;
  // The globals: a BIFF8 BOF, then the first sheet's BOUNDSHEET names where the sheet begins.
  Records globals(workbook_stream, 0);
  const std::optional<Record> bof = globals.next();
  if (!bof || bof->type != kBof || bof->data.size() < 2 || u16_at(bof->data, 0) != kBiff8) return cells;
  std::optional<std::uint32_t> sheet_at;
  NumberFormats formats;
  for (std::optional<Record> record = globals.next(); record && record->type != kEof; record = globals.next()) {
    const std::string_view data = record->data;
    if (record->type == kBoundSheet && data.size() >= 4 && !sheet_at) {
      sheet_at = u32_at(data, 0);
    } else if (record->type == kExtendedFormat && data.size() >= 4) {
      formats.format_of_xf.push_back(u16_at(data, 2));
    } else if (record->type == kFormat && data.size() >= 5) {
      const Record code{kFormat, data.substr(2)};
      if (const std::optional<std::string> text = string_record_text(code, globals)) {
        formats.custom[u16_at(data, 0)] = kind_of_format_code(*text);
      }
    } else if (record->type == kDateMode && data.size() >= 2) {
      formats.date1904 = u16_at(data, 0) == 1;
    }
  }
  if (!sheet_at || *sheet_at >= workbook_stream.size()) return cells;
  Records sheet(workbook_stream, *sheet_at);
  const std::optional<Record> sheet_bof = sheet.next();
  if (!sheet_bof || sheet_bof->type != kBof) return cells;
  const auto put = [&](std::uint32_t row, std::uint16_t column, CellValue value) {
    cells.values.insert_or_assign({row, column}, value);
  };
  // Whether each shared formula, by its first cell, may give a text.
  std::map<std::pair<std::uint16_t, std::uint16_t>, bool> shared_may_give_text;
  for (std::optional<Record> record = sheet.next(); record && record->type != kEof; record = sheet.next()) {
    const std::string_view data = record->data;
    if (record->type == kBoolErr && data.size() >= 8) {
      const std::uint32_t row = u16_at(data, 0);
      const std::uint16_t column = u16_at(data, 2);
      const bool is_error = data[7] != 0;
      put(row, column, is_error ? CellValue::missing() : CellValue::of_boolean(data[6] != 0));
      continue;
    }
    if (record->type != kFormula || data.size() < 22) continue;
    const std::uint32_t row = u16_at(data, 0);
    const std::uint16_t column = u16_at(data, 2);
    const std::uint16_t xf = u16_at(data, 4);
    const std::string_view result = data.substr(6, 8);
    // The first cell of a formula filled down or across is followed by the shared formula
    // (or an array's or a data table's), and only then by its STRING: Calc and Excel write
    // them so.
    while (sheet.peek() == kSharedFormula || sheet.peek() == kArray || sheet.peek() == kTable) {
      const Record extra = *sheet.next();
      if (extra.type == kSharedFormula && extra.data.size() >= 10) {
        const std::pair<std::uint16_t, std::uint16_t> first{u16_at(extra.data, 0),
                                                            static_cast<unsigned char>(extra.data[4])};
        shared_may_give_text[first] = inspect_expression(extra.data.substr(10)).may_give_text;
      }
    }
    if (u16_at(result, 6) != 0xFFFF) {
      std::uint64_t bits = 0;
      for (std::size_t i = 0; i < 8; ++i) bits |= std::uint64_t{static_cast<unsigned char>(result[i])} << (8 * i);
      const double number = std::bit_cast<double>(bits);
      // LibreOffice stores the text result of a formula it has not computed since loading as
      // the number 0: a zero from a formula that may give a text is not taken for its value.
      if (number == 0 && may_give_text(data.substr(22), shared_may_give_text)) {
        cells.unreadable.emplace_back(row, column);
        continue;
      }
      put(row, column, formats.value_of(number, xf));
      continue;
    }
    switch (static_cast<unsigned char>(result[0])) {
      case 0: {  // a text, in the STRING record that follows
        std::optional<std::string> text;
        if (sheet.peek() == kString) {
          const Record string_record = *sheet.next();
          text = string_record_text(string_record, sheet);
        }
        if (!text) {
          cells.unreadable.emplace_back(row, column);
          break;
        }
        std::string& held = cells.texts[{row, column}];
        held = std::move(*text);
        put(row, column, held.empty() ? CellValue::missing() : CellValue::of_text(held));
        break;
      }
      case 1:  // a truth value
        put(row, column, CellValue::of_boolean(result[2] != 0));
        break;
      case 2:  // an error: no value, as in .xlsx lists
      case 3:  // an empty text
        put(row, column, CellValue::missing());
        break;
      default:
        cells.unreadable.emplace_back(row, column);
        break;
    }
  }
  return cells;
}

}  // namespace morwick::spreadsheet
