/*
 * Turns a text into one field of a tab-separated line and back. Both directions copy the text
 * whole when it holds nothing to escape or decode. Otherwise unescaped_field leaves the decoding
 * to write_unescaped_field, whose switch alone decides which escapes are accepted.
 */
#include "text/escaped_field.hpp"

namespace morwick {

namespace {

constexpr std::string_view kEscaped = "\t\n\r\\";

}  // namespace

void append_escaped_field(std::string& line, std::string_view text) {
  // Nearly every field has nothing to escape.
  if (text.find_first_of(kEscaped) == std::string_view::npos) {
    line += text;
    return;
  }
  for (const char c : text) {
    switch (c) {
      case '\t':
        line += "\\t";
        break;
      case '\n':
        line += "\\n";
        break;
      case '\r':
        line += "\\r";
        break;
      case '\\':
        line += "\\\\";
        break;
      default:
        line += c;
    }
  }
}

std::optional<std::string> unescaped_field(std::string_view field) {
  if (field.find('\\') == std::string_view::npos) return std::string(field);
  // Each escape takes two bytes and yields one, so field.size() bytes always suffice; the resize
  // below cuts the unused tail.
  std::string text(field.size(), '\0');
  const std::optional<std::size_t> size = write_unescaped_field(field, text.data());
  if (!size) return std::nullopt;
  text.resize(*size);
  return text;
}

std::optional<std::size_t> write_unescaped_field(std::string_view field, char* out) {
  std::size_t size = 0;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      out[size++] = field[i];
      continue;
    }
    // Steps onto the character after the backslash; a field that ends right after an opening
    // backslash is refused.
    if (++i == field.size()) return std::nullopt;
    switch (field[i]) {
      case 't':
        out[size++] = '\t';
        break;
      case 'n':
        out[size++] = '\n';
        break;
      case 'r':
        out[size++] = '\r';
        break;
      case '\\':
        out[size++] = '\\';
        break;
      default:
        return std::nullopt;
    }
  }
  return size;
}

}  // namespace morwick
