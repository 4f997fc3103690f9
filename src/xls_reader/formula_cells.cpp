#include "formula_cells.hpp"

#include <bit>
#include <optional>
#include <string>

#include "compound_file.hpp"
#include "little_endian.hpp"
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
  // The type of the next record without taking it.
  std::optional<std::uint16_t> peek() const {
    if (at_ + 4 > stream_.size()) return std::nullopt;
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

// Whether a formula's parsed expression may hold a text constant (ptgStr) or join texts
// (ptgConcat). The bytes are not walked token by token: an operand byte that looks like either
// only keeps a zero result out, as if the formula had none.
bool may_work_with_texts(std::string_view expression) {
  constexpr char kPtgConcat = 0x08;
  constexpr char kPtgStr = 0x17;
  return expression.find(kPtgConcat) != std::string_view::npos || expression.find(kPtgStr) != std::string_view::npos;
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
  for (std::optional<Record> record = globals.next(); record && record->type != kEof; record = globals.next()) {
    if (record->type == kBoundSheet && record->data.size() >= 4) {
      sheet_at = u32_at(record->data, 0);
      break;
    }
  }
  if (!sheet_at || *sheet_at >= workbook_stream.size()) return cells;
  Records sheet(workbook_stream, *sheet_at);
  const std::optional<Record> sheet_bof = sheet.next();
  if (!sheet_bof || sheet_bof->type != kBof) return cells;
  const auto put = [&](std::uint32_t row, std::uint16_t column, CellValue value) {
    cells.values.insert_or_assign({row, column}, value);
  };
  for (std::optional<Record> record = sheet.next(); record && record->type != kEof; record = sheet.next()) {
    const std::string_view data = record->data;
    if (record->type == kBoolErr && data.size() >= 8) {
      const std::uint32_t row = u16_at(data, 0);
      const std::uint16_t column = u16_at(data, 2);
      const bool is_error = data[7] != 0;
      put(row, column, is_error ? CellValue::missing() : CellValue::of_boolean(data[6] != 0));
      continue;
    }
    if (record->type != kFormula || data.size() < 20) continue;
    const std::uint32_t row = u16_at(data, 0);
    const std::uint16_t column = u16_at(data, 2);
    const std::string_view result = data.substr(6, 8);
    if (u16_at(result, 6) != 0xFFFF) {
      std::uint64_t bits = 0;
      for (std::size_t i = 0; i < 8; ++i) bits |= std::uint64_t{static_cast<unsigned char>(result[i])} << (8 * i);
      const double number = std::bit_cast<double>(bits);
      // LibreOffice stores the text result of a formula it has not shown as the number 0: a
      // zero from a formula that may work with texts is not taken for its value.
      if (number == 0 && may_work_with_texts(data.substr(20))) {
        cells.unreadable.emplace_back(row, column);
        continue;
      }
      put(row, column, CellValue::of_number(number));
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
