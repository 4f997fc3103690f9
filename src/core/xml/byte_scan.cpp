#include "xml/byte_scan.hpp"

#include <cstdint>

#if defined(__SSE2__) && defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define MORWICK_SCAN_AVX2 1
#endif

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
std::size_t plain_ascii_prefix_sse2(const char* data, std::size_t size) {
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

#endif

#if MORWICK_SCAN_AVX2

// The same as not_plain_ascii, 32 bytes at once.
[[gnu::target("avx2")]] __m256i not_plain_ascii_avx2(__m256i chunk) {
  const __m256i low = _mm256_cmpgt_epi8(_mm256_set1_epi8(0x20), chunk);
  const __m256i allowed = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(chunk, _mm256_set1_epi8('\t')),
                                                          _mm256_cmpeq_epi8(chunk, _mm256_set1_epi8('\n'))),
                                          _mm256_cmpeq_epi8(chunk, _mm256_set1_epi8('\r')));
  return _mm256_andnot_si256(allowed, low);
}

[[gnu::target("avx2")]] __m256i load32(const char* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

[[gnu::target("avx2")]] std::uint32_t mask_of32(__m256i bytes) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes));
}

// plain_ascii_prefix_sse2 in steps of 64 and then 32 bytes.
[[gnu::target("avx2")]] std::size_t plain_ascii_prefix_avx2(const char* data, std::size_t size) {
  std::size_t position = 0;
  for (; size - position >= 64; position += 64) {
    const char* p = data + position;
    if (!_mm256_testz_si256(_mm256_or_si256(not_plain_ascii_avx2(load32(p)), not_plain_ascii_avx2(load32(p + 32))),
                            _mm256_set1_epi8(-1))) {
      break;
    }
  }
  std::uint32_t lead_before = 0;
  for (; size - position >= 32; position += 32) {
    const __m256i chunk = load32(data + position);
    const std::uint32_t not_plain = mask_of32(not_plain_ascii_avx2(chunk));
    const std::uint32_t leads = mask_of32(_mm256_and_si256(_mm256_cmpgt_epi8(chunk, _mm256_set1_epi8(-63)),
                                                           _mm256_cmpgt_epi8(_mm256_set1_epi8(-32), chunk)));
    const std::uint32_t continuations = mask_of32(_mm256_cmpgt_epi8(_mm256_set1_epi8(-64), chunk));
    if (not_plain != (leads | continuations) || continuations != ((leads << 1) | lead_before)) break;
    lead_before = leads >> 31;
  }
  return position - lead_before;
}

// The first of a, b or c from begin, 32 bytes a step; the tail of fewer than 32 bytes is
// left at *tail, with colon telling whether one came before it.
[[gnu::target("avx2")]] ScanStop find_first_of_noting_colon_avx2(const char* begin, const char* end, char a, char b,
                                                                 char c, bool colon, const char** tail) {
  const __m256i wanted_a = _mm256_set1_epi8(a);
  const __m256i wanted_b = _mm256_set1_epi8(b);
  const __m256i wanted_c = _mm256_set1_epi8(c);
  const __m256i colons_wanted = _mm256_set1_epi8(':');
  const char* p = begin;
  for (; end - p >= 32; p += 32) {
    const __m256i chunk = load32(p);
    const std::uint32_t stops = mask_of32(
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(chunk, wanted_a), _mm256_cmpeq_epi8(chunk, wanted_b)),
                        _mm256_cmpeq_epi8(chunk, wanted_c)));
    const std::uint32_t colons = mask_of32(_mm256_cmpeq_epi8(chunk, colons_wanted));
    if (stops != 0) return {p + __builtin_ctz(stops), colon || (colons & ((stops & (0u - stops)) - 1)) != 0};
    colon = colon || colons != 0;
  }
  *tail = p;
  return {nullptr, colon};
}

#endif

std::size_t plain_ascii_prefix(ScanWidth width, const char* data, std::size_t size) {
  switch (width) {
    case ScanWidth::bytes:
      return 0;
    case ScanWidth::sse2:
#if defined(__SSE2__)
      return plain_ascii_prefix_sse2(data, size);
#else
      break;
#endif
    case ScanWidth::avx2:
#if MORWICK_SCAN_AVX2
      return plain_ascii_prefix_avx2(data, size);
#else
      break;
#endif
  }
  return 0;
}

}  // namespace

ScanWidth widest_scan_width() {
  static const ScanWidth width = [] {
#if MORWICK_SCAN_AVX2
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return ScanWidth::avx2;
#endif
#if defined(__SSE2__)
    return ScanWidth::sse2;
#else
    return ScanWidth::bytes;
#endif
  }();
  return width;
}

ScanStop find_first_of_noting_colon_at(ScanWidth width, const char* begin, const char* end, char a, char b, char c,
                                       bool colon) {
  const char* p = begin;
#if MORWICK_SCAN_AVX2
  if (width == ScanWidth::avx2) {
    const ScanStop stop = find_first_of_noting_colon_avx2(p, end, a, b, c, colon, &p);
    if (stop.stop != nullptr) return stop;
    colon = stop.colon_before;
  }
#endif
#if defined(__SSE2__)
  if (width != ScanWidth::bytes) {
    using namespace byte_scan_detail;
    constexpr int kAllSteps = -1;
    const ScanStop stop = scan_noting_colon<kAllSteps>(
        p, end, [=](__m128i chunk) { return equal_mask(chunk, a) | equal_mask(chunk, b) | equal_mask(chunk, c); },
        [=](char byte) { return byte == a || byte == b || byte == c; },
        [](const char*, const char*, bool) { return ScanStop{}; });
    return {stop.stop, colon || stop.colon_before};
  }
#endif
  return byte_scan_detail::scan_bytes_noting_colon(p, end, colon,
                                                   [=](char byte) { return byte == a || byte == b || byte == c; });
}

CharacterCheck check_xml_characters(const char* data, std::size_t size) {
  return check_xml_characters_at(widest_scan_width(), data, size);
}

CharacterCheck check_xml_characters_at(ScanWidth width, const char* data, std::size_t size) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  std::size_t position = 0;
  while (position < size) {
    position += plain_ascii_prefix(width, data + position, size - position);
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
