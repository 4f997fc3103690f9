// Wide scans over bytes held in memory: the loops the plain-document scanner spends its
// time in. On x86-64 they take 16 bytes a step with SSE2, which every such processor has,
// so no run-time check is needed; elsewhere they fall back to a byte at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace morwick {

// Whether n bytes at a and b are equal. Names of 8 to 16 bytes, most of them, are
// compared as two overlapping 8-byte words instead of through a call.
inline bool equal_bytes(const char* a, const char* b, std::size_t n) {
  if (n < 8 || n > 16) return std::memcmp(a, b, n) == 0;
  std::uint64_t a_head, a_tail, b_head, b_tail;
  std::memcpy(&a_head, a, 8);
  std::memcpy(&b_head, b, 8);
  std::memcpy(&a_tail, a + n - 8, 8);
  std::memcpy(&b_tail, b + n - 8, 8);
  return ((a_head ^ b_head) | (a_tail ^ b_tail)) == 0;
}

// The first byte in [begin, end) equal to a, b or c; end when there is none.
const char* find_first_of(const char* begin, const char* end, char a, char b, char c);

// The first byte in [begin, end) that is no ASCII name character (letters, digits, '_',
// '-', '.', ':'); end when there is none.
const char* find_name_end(const char* begin, const char* end);

// How much of a stretch of bytes is UTF-8 text made of XML 1.0 characters.
struct CharacterCheck {
  std::size_t valid = 0;  // the bytes from the start that are whole, allowed characters
  // The byte at `valid` starts no allowed character. When false and valid < size, the
  // data ends inside a character whose remaining bytes may still come.
  bool failed = false;
};

// Allowed: tab, line feed, carriage return, U+0020 to U+D7FF, U+E000 to U+FFFD and
// U+10000 to U+10FFFF, in shortest-form UTF-8.
CharacterCheck check_xml_characters(const char* data, std::size_t size);

}  // namespace morwick
