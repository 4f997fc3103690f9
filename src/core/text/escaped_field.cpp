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
  std::string text;
  text.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      text += field[i];
      continue;
    }
    if (++i == field.size()) return std::nullopt;
    switch (field[i]) {
      case 't':
        text += '\t';
        break;
      case 'n':
        text += '\n';
        break;
      case 'r':
        text += '\r';
        break;
      case '\\':
        text += '\\';
        break;
      default:
        return std::nullopt;
    }
  }
  return text;
}

}  // namespace morwick
