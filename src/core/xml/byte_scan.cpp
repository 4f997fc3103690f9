#include "xml/byte_scan.hpp"

#include <cstdint>

namespace morwick {
namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the allowed character that starts at data[0], 0 when it is not one, or
// -1 when the data ends before the character does.
int character_length(const unsigned char* data, std::size_t size) {
  const unsigned char lead = data[0];
  if (lead < 0x80) return (lead >= 0x20 || lead == '\t' || lead == '\n' || lead == '\r') ? 1 : 0;
  int length = 0;
  std::uint32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    // Two bytes (Cyrillic, most of the non-ASCII text there is) are always allowed.
    if (size < 2) return -1;
    return is_continuation(data[1]) ? 2 : 0;
  }
  if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07u;
  } else {
    return 0;
  }
  for (int i = 1; i < length; ++i) {
    if (static_cast<std::size_t>(i) >= size) return -1;
    if (!is_continuation(data[i])) return 0;
    code = (code << 6) | (data[i] & 0x3Fu);
  }
  // Overlong forms, surrogates, U+FFFE, U+FFFF and code points past U+10FFFF.
  if (length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF) || code >= 0xFFFE)) return 0;
  if (length == 4 && (code < 0x10000 || code > 0x10FFFF)) return 0;
  return length;
}

#if defined(__SSE2__)

// The bytes of 16 that are not printable ASCII, tab, line feed or carriage return, as a
// vector of 0xFF lanes.
__m128i not_plain_ascii(__m128i chunk) {
  // Bytes of 0x80 and above are negative as signed bytes, so they count as below 0x20 too.
  const __m128i low = _mm_cmplt_epi8(chunk, _mm_set1_epi8(0x20));
  const __m128i allowed =
      _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('\t')), _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\n'))),
                   _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\r')));
  return _mm_andnot_si128(allowed, low);
}

// How many bytes from data on, in whole steps of 16 (less one when a two-byte character
// crosses the end), are plain ASCII and two-byte characters: 64 at a time while they are all
// plain ASCII, then 16 at a time, where Cyrillic text (two bytes a letter) passes too.
std::size_t plain_ascii_prefix(const char* data, std::size_t size) {
  using byte_scan_detail::load16;
  using byte_scan_detail::mask_of;
  std::size_t position = 0;
  for (; size - position >= 64; position += 64) {
    const char* p = data + position;
    const __m128i bad = _mm_or_si128(_mm_or_si128(not_plain_ascii(load16(p)), not_plain_ascii(load16(p + 16))),
                                     _mm_or_si128(not_plain_ascii(load16(p + 32)), not_plain_ascii(load16(p + 48))));
    if (_mm_movemask_epi8(bad) != 0) break;
  }
  // Bytes from 0x80 up are negative as signed bytes: leads 0xC2 to 0xDF lie in [-62, -33],
  // continuations 0x80 to 0xBF in [-128, -65].
  unsigned lead_before = 0;  // the step before ended with a lead byte
  for (; size - position >= 16; position += 16) {
    const __m128i chunk = load16(data + position);
    const unsigned not_plain = mask_of(not_plain_ascii(chunk));
    const unsigned leads =
        mask_of(_mm_and_si128(_mm_cmpgt_epi8(chunk, _mm_set1_epi8(-63)), _mm_cmplt_epi8(chunk, _mm_set1_epi8(-32))));
    const unsigned continuations = mask_of(_mm_cmplt_epi8(chunk, _mm_set1_epi8(-64)));
    // Every byte is plain ASCII, a lead or a continuation, and the continuations are
    // exactly the bytes after the leads.
    if (not_plain != (leads | continuations) || continuations != (((leads << 1) | lead_before) & 0xFFFFu)) break;
    lead_before = leads >> 15;
  }
  return position - lead_before;
}

#else

std::size_t plain_ascii_prefix(const char*, std::size_t) { return 0; }

#endif

}  // namespace

CharacterCheck check_xml_characters(const char* data, std::size_t size) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  std::size_t position = 0;
  while (position < size) {
    position += plain_ascii_prefix(data + position, size - position);
    // Character by character to the end of this step (or past a character that crosses
    // it), then wide again.
    const std::size_t block_end = position + 16 < size ? position + 16 : size;
    while (position < block_end) {
      const int length = character_length(bytes + position, size - position);
      if (length == 0) return {position, true};
      if (length < 0) return {position, false};
      position += static_cast<std::size_t>(length);
    }
  }
  return {position, false};
}

}  // namespace morwick
