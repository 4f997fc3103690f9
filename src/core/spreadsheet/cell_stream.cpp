/*
 * Writes worksheet cells as a tagged binary stream and rebuilds a table from such a stream. The
 * writer puts out its header on construction, then a record per call, and needs finish() or
 * refuse() as the last one. The reader takes records from the front, checking each length against
 * the bytes left, and passes cells to a TableBuilder until the end tag. Bytes that break the
 * layout and a refusal both surface as SpreadsheetError.
 */
#include "spreadsheet/cell_stream.hpp"

#include <bit>
#include <optional>
#include <string>

#include "spreadsheet/date_time.hpp"
#include "spreadsheet/spreadsheet_error.hpp"
#include "spreadsheet/table_builder.hpp"

namespace morwick::spreadsheet {
namespace {

constexpr std::string_view kHeader = "morwick-cells 1\n";
constexpr char kCell = 'c';
constexpr char kUnreadable = 'u';
constexpr char kRefusal = 'r';
constexpr char kEnd = 'e';
// A reason is one short sentence; a longer one is not the reader's.
constexpr std::size_t kMaxReasonBytes = 1024;

bool is_date_kind(CellKind kind) {
  return kind == CellKind::date || kind == CellKind::date_time || kind == CellKind::time;
}

void put_u32(std::ostream& out, std::uint32_t value) {
  // Shifts fix the byte order whatever the machine's own: 258 is written as 02 01 00 00.
  const char bytes[4] = {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
                         static_cast<char>(value >> 24)};
  out.write(bytes, 4);
}

void put_u64(std::ostream& out, std::uint64_t value) {
  put_u32(out, static_cast<std::uint32_t>(value));
  put_u32(out, static_cast<std::uint32_t>(value >> 32));
}

void put_text(std::ostream& out, std::string_view text) {
  put_u32(out, static_cast<std::uint32_t>(text.size()));
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

[[noreturn]] void throw_damaged() { throw SpreadsheetError(std::string(kDamagedXlsReading)); }

// Reads the stream front to back; every read checks that the bytes are there.
class StreamReader {
 public:
  explicit StreamReader(std::string_view bytes) : rest_(bytes) {}

  bool at_end() const { return rest_.empty(); }
  // The view points into the caller's stream, which must outlive it. A size beyond the bytes left
  // throws before anything is consumed.
  std::string_view take(std::size_t size) {
    if (rest_.size() < size) throw_damaged();
    const std::string_view taken = rest_.substr(0, size);
    rest_.remove_prefix(size);
    return taken;
  }
  char take_char() { return take(1)[0]; }
  std::uint32_t take_u32() {
    const std::string_view bytes = take(4);
    std::uint32_t value = 0;
    // Starts at the highest byte, so 02 01 00 00 gives 258. The unsigned cast keeps a byte of 0x80
    // or more from spreading its sign into the higher bits.
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
  }
  std::uint64_t take_u64() {
    // The low half is read in its own statement because the operands of | have no fixed order of
    // evaluation.
    const std::uint64_t low = take_u32();
    return low | (std::uint64_t{take_u32()} << 32);
  }
  std::string_view take_text() { return take(take_u32()); }

 private:
  std::string_view rest_;
};

CellValue take_value(StreamReader& reader) {
  const auto kind = static_cast<CellKind>(reader.take_char());
  if (kind == CellKind::text) return CellValue::of_text(reader.take_text());
  const double number = std::bit_cast<double>(reader.take_u64());
  if (kind == CellKind::number) return CellValue::of_number(number);
  // A boolean must be exactly 0 or 1; 2 or NaN falls through to throw_damaged(), as does a kind
  // that no test here accepts.
  if (kind == CellKind::boolean && (number == 0 || number == 1)) return CellValue::of_boolean(number != 0);
  if (is_date_kind(kind) && is_representable_day_count(number)) return CellValue::of_date(kind, number);
  throw_damaged();
}

}  // namespace

CellStreamWriter::CellStreamWriter(std::ostream& out) : out_(out) { out_ << kHeader; }

void CellStreamWriter::add_cell(std::uint32_t row, std::uint32_t column, const CellValue& value) {
  if (value.is_missing() || (value.kind == CellKind::text && value.text.empty())) return;
  out_.put(kCell);
  put_u32(out_, row);
  put_u32(out_, column);
  out_.put(static_cast<char>(value.kind));
  if (value.kind == CellKind::text) {
    put_text(out_, value.text);
  } else {
    // The bit pattern is carried over, so the double comes back exactly, with no rounding through
    // text.
    put_u64(out_, std::bit_cast<std::uint64_t>(value.number));
  }
}

void CellStreamWriter::refuse(std::string_view reason) {
  out_.put(kRefusal);
  put_text(out_, reason);
}

void CellStreamWriter::add_unreadable(std::uint32_t row, std::uint32_t column) {
  out_.put(kUnreadable);
  put_u32(out_, row);
  put_u32(out_, column);
}

void CellStreamWriter::finish() { out_.put(kEnd); }

Table read_cell_stream(std::string_view stream) {
  StreamReader reader(stream);
  if (reader.take(kHeader.size()) != kHeader) throw_damaged();
  TableBuilder builder;
  for (;;) {
    // A stream cut off before its end tag throws here, so a partly filled table is never returned.
    const char tag = reader.take_char();
    if (tag == kEnd) break;
    if (tag == kRefusal) {
      const std::string_view reason = reader.take_text();
      // The reason must be 1 to 1024 bytes long and end the stream; otherwise the general damage
      // message replaces it.
      if (!reader.at_end() || reason.empty() || reason.size() > kMaxReasonBytes) throw_damaged();
      throw SpreadsheetError(std::string(reason));
    }
    if (tag == kUnreadable) {
      // The row is taken first in its own statement, since function arguments have no fixed order
      // of evaluation.
      const std::uint32_t row = reader.take_u32();
      builder.add_unreadable(row, reader.take_u32());
      continue;
    }
    if (tag != kCell) throw_damaged();
    const std::uint32_t row = reader.take_u32();
    const std::uint32_t column = reader.take_u32();
    builder.add_cell(row, column, take_value(reader));
  }
  if (!reader.at_end()) throw_damaged();
  return builder.finish();
}

}  // namespace morwick::spreadsheet
