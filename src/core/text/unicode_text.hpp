// Unicode helpers on UTF-8 text: trimming white space, lower-casing, repairing bytes.
#pragma once

#include <string>
#include <string_view>

namespace morwick {

// The text without leading and trailing white space: the Unicode White_Space set (tab to
// carriage return, space, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F,
// U+205F, U+3000) and the separators U+001C..U+001F. U+200B and U+FEFF are not white
// space; bytes that are not valid UTF-8 are never white space.
std::string_view trim_white_space(std::string_view utf8_text);

// 'A' to 'Z' lowered; every other byte as it is. For ASCII text this is also its full
// Unicode lower-casing.
inline char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Full Unicode lower-casing of UTF-8 text (invalid sequences are kept as they are).
std::string to_lower_unicode(std::string_view utf8_text);

// True when every byte belongs to a well-formed UTF-8 sequence (no overlong form, no
// surrogate, nothing beyond U+10FFFF).
bool is_valid_utf8(std::string_view text);

// The text as valid UTF-8: every byte that starts no well-formed sequence becomes U+FFFD.
// Names from a Linux file system may hold any bytes; documents must not.
std::string make_valid_utf8(std::string_view text);

// Appends a code point (not a surrogate, at most U+10FFFF) as UTF-8.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace morwick
