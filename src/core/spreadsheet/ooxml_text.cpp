/*
 * Parses cell references into zero-based positions and decodes _xHHHH_ escapes into UTF-8. The two
 * jobs are independent and keep no state; the helpers above them serve only the escapes. Malformed
 * references give an empty result, while malformed escapes stay in the text unchanged.
 */
#include "spreadsheet/ooxml_text.hpp"

namespace morwick::spreadsheet {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Three bytes are enough, as four hex digits reach at most 0xFFFF; decode_escapes keeps surrogates
// out. 0x20AC becomes E2 82 AC.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

std::optional<CellPosition> parse_cell_reference(std::string_view reference) {
  std::size_t pos = 0;
  if (pos < reference.size() && reference[pos] == '$') ++pos;
  std::uint64_t column = 0;
  const std::size_t letters_start = pos;
  // At most four letters are taken, so the column fits 32 bits. A fifth is left standing where a
  // digit must come, and the reference is refused.
  while (pos < reference.size() && pos - letters_start < 4) {
    char c = reference[pos];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c < 'A' || c > 'Z') break;
    // Base 26 with digits 1 to 26, without a zero: "AB" is 1 * 26 + 2 = 28, index 27.
    column = column * 26 + static_cast<std::uint64_t>(c - 'A' + 1);
    ++pos;
  }
  if (pos == letters_start) return std::nullopt;
  if (pos < reference.size() && reference[pos] == '$') ++pos;
  std::uint64_t row = 0;
  const std::size_t digits_start = pos;
  while (pos < reference.size() && reference[pos] >= '0' && reference[pos] <= '9' && pos - digits_start < 8) {
    row = row * 10 + static_cast<std::uint64_t>(reference[pos] - '0');
    ++pos;
  }
  // Row 0 must be refused because row - 1 would wrap; leftover characters, as in "A1:B2", are
  // refused too. The sheet's own limits are not checked here.
  if (pos == digits_start || pos != reference.size() || row == 0) return std::nullopt;
  return CellPosition{static_cast<std::uint32_t>(row - 1), static_cast<std::uint32_t>(column - 1)};
}

void decode_escapes(std::string& text) {
  const std::size_t first = text.find("_x");
  if (first == std::string::npos) return;
  std::string out(text, 0, first);
  std::size_t pos = first;
  while (pos < text.size()) {
    // The bound on pos + 6 covers every index read below.
    if (text[pos] == '_' && pos + 6 < text.size() && text[pos + 1] == 'x' && text[pos + 6] == '_') {
      int value = 0;
      bool hex = true;
      for (std::size_t i = pos + 2; i < pos + 6; ++i) {
        const int digit = hex_value(text[i]);
        if (digit < 0) {
          hex = false;
          break;
        }
        value = value * 16 + digit;
      }
      // NUL and surrogate halves name no character a cell can hold; left as written.
      if (hex && value != 0 && !(value >= 0xD800 && value <= 0xDFFF)) {
        append_utf8(out, static_cast<char32_t>(value));
        // Decoded output is not scanned again, so "_x005F_x000D_" ends as the literal text
        // "_x000D_".
        pos += 7;
        continue;
      }
    }
    // Moves on by one character only, so in "__x0041_" the escape after the first underscore is
    // still found.
    out.push_back(text[pos]);
    ++pos;
  }
  text = std::move(out);
}

}  // namespace morwick::spreadsheet
