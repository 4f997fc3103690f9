#include "text/unicode_text.hpp"

#include <utf8proc.h>

namespace morwick {
namespace {

// Decodes the code point that starts at text[pos]; returns its length in bytes,
// or 0 when the bytes there are not valid UTF-8.
std::size_t decode_at(std::string_view text, std::size_t pos, char32_t& code_point) {
  utf8proc_int32_t value = 0;
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data() + pos);
  const utf8proc_ssize_t length = utf8proc_iterate(bytes, static_cast<utf8proc_ssize_t>(text.size() - pos), &value);
  if (length <= 0) return 0;
  code_point = static_cast<char32_t>(value);
  return static_cast<std::size_t>(length);
}

// Start of the code point that ends at text[end - 1] (continuation bytes skipped back).
std::size_t start_of_last_code_point(std::string_view text, std::size_t end) {
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  return start;
}

// The characters that trimming removes (see trim_white_space).
bool is_trimmable_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

void append_utf8(std::string& out, char32_t code_point) {
  utf8proc_uint8_t buffer[4];
  const utf8proc_ssize_t length = utf8proc_encode_char(static_cast<utf8proc_int32_t>(code_point), buffer);
  out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    char32_t c = 0;
    const std::size_t length = decode_at(text, begin, c);
    if (length == 0 || !is_trimmable_space(c)) break;
    begin += length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    const std::size_t start = start_of_last_code_point(text, end);
    char32_t c = 0;
    const std::size_t length = decode_at(text, start, c);
    if (length == 0 || start + length != end || !is_trimmable_space(c)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::string to_lower_unicode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    // ASCII, most of every name, lower-cases to ASCII without a table look-up.
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      out.push_back(ascii_lower(text[pos]));
      ++pos;
      continue;
    }
    char32_t c = 0;
    const std::size_t length = decode_at(text, pos, c);
    if (length == 0) {
      out.push_back(text[pos]);
      ++pos;
      continue;
    }
    if (c == 0x130) {
      // The one letter whose full lower-case mapping is two code points: i + combining dot.
      out.append("i\xCC\x87");
    } else {
      append_utf8(out, utf8proc_tolower(static_cast<utf8proc_int32_t>(c)));
    }
    pos += length;
  }
  return out;
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;
      continue;
    }
    char32_t c = 0;
    const std::size_t length = decode_at(text, pos, c);
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

std::string make_valid_utf8(std::string_view text) {
  if (is_valid_utf8(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t c = 0;
    const std::size_t length = decode_at(text, pos, c);
    if (length == 0) {
      out.append("\xEF\xBF\xBD");  // U+FFFD REPLACEMENT CHARACTER
      ++pos;
      continue;
    }
    out.append(text.substr(pos, length));
    pos += length;
  }
  return out;
}

}  // namespace morwick
