// Wide scans over bytes held in memory: the loops the plain-document scanner spends its
// time in. On x86-64 they take 16 bytes a step with SSE2, which every such processor has;
// a long stretch of text, and the check of the characters, go 32 bytes a step with AVX2
// where the processor has it (chosen once, at run time). Elsewhere they fall back to a byte
// at a time. The short scans are inline because they run once or twice per tag and text,
// mostly over a single step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace morwick {

// The widths the wide scans come in, narrowest first: a byte at a time (the portable form),
// SSE2's 16 bytes, AVX2's 32.
enum class ScanWidth { bytes, sse2, avx2 };

// The widest this processor runs, in this build; found once.
ScanWidth widest_scan_width();

namespace byte_scan_detail {

// Whether n bytes at a and b are equal, for sizeof(Word) <= n <= 2 * sizeof(Word): the first
// and the last word, which overlap or meet, cover them all.
template <typename Word>
inline bool equal_heads_and_tails(const char* a, const char* b, std::size_t n) {
  Word a_head, a_tail, b_head, b_tail;
  std::memcpy(&a_head, a, sizeof(Word));
  std::memcpy(&b_head, b, sizeof(Word));
  std::memcpy(&a_tail, a + n - sizeof(Word), sizeof(Word));
  std::memcpy(&b_tail, b + n - sizeof(Word), sizeof(Word));
  return ((a_head ^ b_head) | (a_tail ^ b_tail)) == 0;
}

}  // namespace byte_scan_detail

// Whether n bytes at a and b are equal. Names of up to 16 bytes, most of them, are
// compared as two overlapping words instead of through a call.
inline bool equal_bytes(const char* a, const char* b, std::size_t n) {
  if (n > 16) return std::memcmp(a, b, n) == 0;
  if (n >= 8) return byte_scan_detail::equal_heads_and_tails<std::uint64_t>(a, b, n);
  if (n >= 4) return byte_scan_detail::equal_heads_and_tails<std::uint32_t>(a, b, n);
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// Where a stretch of bytes stops, and whether a colon stands before that place: text
// without a colon holds no number, so the number rules need not look at it.
struct ScanStop {
  const char* stop;
  bool colon_before;
};

inline bool is_ascii_name_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= ':') || c == '_' || c == '-' || c == '.';
}

namespace byte_scan_detail {

// A byte at a time from p to the first byte is_stop takes, noting colons; colon: whether
// one came before p.
template <typename IsStop>
inline ScanStop scan_bytes_noting_colon(const char* p, const char* end, bool colon, IsStop is_stop) {
  for (; p < end && !is_stop(*p); ++p) colon = colon || *p == ':';
  return {p, colon};
}

}  // namespace byte_scan_detail

#if defined(__SSE2__)

namespace byte_scan_detail {

inline __m128i load16(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

inline unsigned mask_of(__m128i bytes) { return static_cast<unsigned>(_mm_movemask_epi8(bytes)); }

inline unsigned equal_mask(__m128i chunk, char c) { return mask_of(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(c))); }

// The bytes of a chunk that are ASCII name characters (letters, digits, '_', '-', '.', ':').
inline unsigned name_mask(__m128i chunk) {
  // Folding case with 0x20 maps 'A'-'Z' onto 'a'-'z' and leaves no other byte there.
  const __m128i folded = _mm_or_si128(chunk, _mm_set1_epi8(0x20));
  const __m128i letter =
      _mm_and_si128(_mm_cmpgt_epi8(folded, _mm_set1_epi8('a' - 1)), _mm_cmplt_epi8(folded, _mm_set1_epi8('z' + 1)));
  // '-', '.', '0'-'9' and ':' lie together but for '/' (0x2F).
  const __m128i span =
      _mm_and_si128(_mm_cmpgt_epi8(chunk, _mm_set1_epi8('-' - 1)), _mm_cmplt_epi8(chunk, _mm_set1_epi8(':' + 1)));
  const __m128i slash = _mm_cmpeq_epi8(chunk, _mm_set1_epi8('/'));
  const __m128i underscore = _mm_cmpeq_epi8(chunk, _mm_set1_epi8('_'));
  return mask_of(_mm_or_si128(_mm_or_si128(letter, _mm_andnot_si128(slash, span)), underscore));
}

// The bits below the lowest set bit of mask (all bits when mask is 0).
inline unsigned bits_before(unsigned mask) { return mask == 0 ? ~0u : (mask & (0u - mask)) - 1; }

// 16 bytes a step to the first byte stop_mask marks in its chunk, then a byte at a time
// with is_stop, noting colons on the way. Past kInlineSteps steps, what is left of a long
// stretch goes to long_scan(p, end, colon) when there is one.
template <int kInlineSteps, typename StopMask, typename IsStop, typename LongScan>
[[gnu::always_inline]] inline ScanStop scan_noting_colon(const char* begin, const char* end, StopMask stop_mask,
                                                         IsStop is_stop, LongScan long_scan) {
  bool colon = false;
  const char* p = begin;
  for (int step = 0; end - p >= 16; p += 16, ++step) {
    if (step == kInlineSteps) return long_scan(p, end, colon);
    const __m128i chunk = load16(p);
    const unsigned stops = stop_mask(chunk);
    const unsigned colons = equal_mask(chunk, ':');
    if (stops != 0) return {p + __builtin_ctz(stops), colon || (colons & bits_before(stops)) != 0};
    colon = colon || colons != 0;
  }
  return scan_bytes_noting_colon(p, end, colon, is_stop);
}

// Most texts of a document end within the first steps; the rest of a longer one is scanned
// out of line, at the widest width.
constexpr int kInlineTextSteps = 2;

}  // namespace byte_scan_detail

// find_first_of_noting_colon at a given width, out of line, for long stretches (and for
// tests to compare the widths); colon: whether one came before begin.
ScanStop find_first_of_noting_colon_at(ScanWidth width, const char* begin, const char* end, char a, char b, char c,
                                       bool colon = false);

// The first byte in [begin, end) equal to a, b or c, and whether a ':' comes before it.
[[gnu::always_inline]] inline ScanStop find_first_of_noting_colon(const char* begin, const char* end, char a, char b,
                                                                  char c) {
  using namespace byte_scan_detail;
  return scan_noting_colon<kInlineTextSteps>(
      begin, end, [=](__m128i chunk) { return equal_mask(chunk, a) | equal_mask(chunk, b) | equal_mask(chunk, c); },
      [=](char byte) { return byte == a || byte == b || byte == c; },
      [=](const char* p, const char* stretch_end, bool colon) {
        return find_first_of_noting_colon_at(widest_scan_width(), p, stretch_end, a, b, c, colon);
      });
}

// The first byte in [begin, end) that is no ASCII name character, and whether a ':' comes
// before it.
[[gnu::always_inline]] inline ScanStop find_name_end(const char* begin, const char* end) {
  using namespace byte_scan_detail;
  // Names are short: they are scanned inline to their end.
  constexpr int kAllSteps = -1;
  return scan_noting_colon<kAllSteps>(
      begin, end, [](__m128i chunk) { return name_mask(chunk) ^ 0xFFFFu; },
      [](char byte) { return !is_ascii_name_character(byte); },
      [](const char*, const char*, bool) { return ScanStop{}; });
}

#else

ScanStop find_first_of_noting_colon_at(ScanWidth width, const char* begin, const char* end, char a, char b, char c,
                                       bool colon = false);

inline ScanStop find_first_of_noting_colon(const char* begin, const char* end, char a, char b, char c) {
  return byte_scan_detail::scan_bytes_noting_colon(begin, end, false,
                                                   [=](char byte) { return byte == a || byte == b || byte == c; });
}

inline ScanStop find_name_end(const char* begin, const char* end) {
  return byte_scan_detail::scan_bytes_noting_colon(begin, end, false,
                                                   [](char byte) { return !is_ascii_name_character(byte); });
}

#endif

// The first byte in [begin, end) equal to a, b or c; end when there is none. (The colon
// test left unused is dropped where this is inlined.)
inline const char* find_first_of(const char* begin, const char* end, char a, char b, char c) {
  return find_first_of_noting_colon(begin, end, a, b, c).stop;
}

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

// The same at a given width, which this processor must run (tests compare the widths).
CharacterCheck check_xml_characters_at(ScanWidth width, const char* data, std::size_t size);

}  // namespace morwick
