/*
 * Turns a cell's text into valid UTF-8 within the cell limit, escaping what would otherwise read
 * as an escape, and U+FFFE and U+FFFF. The result points into the argument or this object's
 * buffers, so it lasts only while they stay unchanged.
 */
#include "spreadsheet/cell_text.hpp"

#include "text/unicode_text.hpp"

namespace morwick::spreadsheet {
namespace {

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool starts_escape(std::string_view text, std::size_t pos) {
  return pos + 6 < text.size() && text[pos] == '_' && text[pos + 1] == 'x' && is_hex_digit(text[pos + 2]) &&
         is_hex_digit(text[pos + 3]) && is_hex_digit(text[pos + 4]) && is_hex_digit(text[pos + 5]) &&
         text[pos + 6] == '_';
}

}  // namespace

const char* CellText::_prepare(std::string_view text, bool nul_terminated) {
  if (!is_valid_utf8(text)) {
    valid_ = make_valid_utf8(text);
    text = valid_;
    nul_terminated = true;
  }
  // No character has more units than bytes, so a byte count within the limit is enough. EF BF also
  // begins other characters, which merely take the slower path.
  if (text.size() <= kMaxCellUnits && text.find("_x") == std::string_view::npos &&
      text.find("\xEF\xBF") == std::string_view::npos) {
    if (nul_terminated) return text.data();
    out_.assign(text);
    return out_.c_str();
  }
  out_.clear();
  std::size_t units = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    std::string_view piece = text.substr(pos, length);
    bool escaped = true;
    if (starts_escape(text, pos)) {
      // Replaces the underscore alone: "_x0041_" becomes "_x005F_x0041_".
      piece = "_x005F_";
    } else if (piece == "\xEF\xBF\xBE") {
      piece = "_xFFFE_";
    } else if (piece == "\xEF\xBF\xBF") {
      piece = "_xFFFF_";
    } else {
      escaped = false;
    }
    // An escape counts as the characters written; a character beyond U+FFFF as two units.
    const std::size_t needed = escaped ? piece.size() : length == 4 ? 2 : 1;
    // Stopping before the piece is added keeps an escape or a two-unit character from being cut in
    // half.
    if (units + needed > kMaxCellUnits) break;
    units += needed;
    out_ += piece;
    pos += length;
  }
  return out_.c_str();
}

}  // namespace morwick::spreadsheet
