#include "xml/byte_scan.hpp"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace morwick {
namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

bool is_name_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= ':') || c == '_' || c == '-' || c == '.';
}

// The length of the allowed character that starts at data[0], 0 when it is not one, or
// -1 when the data ends before the character does.
int character_length(const unsigned char* data, std::size_t size) {
  const unsigned char lead = data[0];
  if (lead < 0x80) return (lead >= 0x20 || lead == '\t' || lead == '\n' || lead == '\r') ? 1 : 0;
  int length = 0;
  std::uint32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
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

}  // namespace

#if defined(__SSE2__)

const char* find_first_of(const char* begin, const char* end, char a, char b, char c) {
  const __m128i va = _mm_set1_epi8(a);
  const __m128i vb = _mm_set1_epi8(b);
  const __m128i vc = _mm_set1_epi8(c);
  const char* p = begin;
  for (; end - p >= 16; p += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hits =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, va), _mm_cmpeq_epi8(chunk, vb)), _mm_cmpeq_epi8(chunk, vc));
    const int mask = _mm_movemask_epi8(hits);
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
  }
  for (; p < end; ++p) {
    if (*p == a || *p == b || *p == c) return p;
  }
  return end;
}

const char* find_name_end(const char* begin, const char* end) {
  const char* p = begin;
  for (; end - p >= 16; p += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Folding case with 0x20 maps 'A'-'Z' onto 'a'-'z' and leaves no other byte there.
    const __m128i folded = _mm_or_si128(chunk, _mm_set1_epi8(0x20));
    const __m128i letter =
        _mm_and_si128(_mm_cmpgt_epi8(folded, _mm_set1_epi8('a' - 1)), _mm_cmplt_epi8(folded, _mm_set1_epi8('z' + 1)));
    // '-', '.', '0'-'9' and ':' lie together but for '/' (0x2F).
    const __m128i span =
        _mm_and_si128(_mm_cmpgt_epi8(chunk, _mm_set1_epi8('-' - 1)), _mm_cmplt_epi8(chunk, _mm_set1_epi8(':' + 1)));
    const __m128i slash = _mm_cmpeq_epi8(chunk, _mm_set1_epi8('/'));
    const __m128i underscore = _mm_cmpeq_epi8(chunk, _mm_set1_epi8('_'));
    const __m128i name = _mm_or_si128(_mm_or_si128(letter, _mm_andnot_si128(slash, span)), underscore);
    const int mask = _mm_movemask_epi8(name) ^ 0xFFFF;
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
  }
  for (; p < end && is_name_character(*p); ++p) {
  }
  return p;
}

namespace {

// Whether 16 bytes are all printable ASCII or tab, line feed, carriage return.
bool plain_ascii_chunk(const char* p) {
  const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  // Bytes of 0x80 and above are negative as signed bytes, so they count as below 0x20 too.
  const __m128i low = _mm_cmplt_epi8(chunk, _mm_set1_epi8(0x20));
  const __m128i allowed =
      _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('\t')), _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\n'))),
                   _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\r')));
  return _mm_movemask_epi8(_mm_andnot_si128(allowed, low)) == 0;
}

}  // namespace

#else

const char* find_first_of(const char* begin, const char* end, char a, char b, char c) {
  for (const char* p = begin; p < end; ++p) {
    if (*p == a || *p == b || *p == c) return p;
  }
  return end;
}

const char* find_name_end(const char* begin, const char* end) {
  const char* p = begin;
  for (; p < end && is_name_character(*p); ++p) {
  }
  return p;
}

namespace {

bool plain_ascii_chunk(const char* p) {
  for (int i = 0; i < 16; ++i) {
    const auto byte = static_cast<unsigned char>(p[i]);
    if (byte >= 0x80 || (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r')) return false;
  }
  return true;
}

}  // namespace

#endif

CharacterCheck check_xml_characters(const char* data, std::size_t size) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  std::size_t position = 0;
  while (position < size) {
    if (size - position >= 16 && plain_ascii_chunk(data + position)) {
      position += 16;
      continue;
    }
    // Byte by byte to the end of this chunk (or past a character that crosses it).
    const std::size_t chunk_end = position + 16 < size ? position + 16 : size;
    while (position < chunk_end) {
      const int length = character_length(bytes + position, size - position);
      if (length == 0) return {position, true};
      if (length < 0) return {position, false};
      position += static_cast<std::size_t>(length);
    }
  }
  return {position, false};
}

}  // namespace morwick
