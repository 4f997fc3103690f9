#include "text/caseless_text.hpp"

#include <utf8proc.h>

#include <bit>
#include <cstdint>
#include <cstring>

#include "text/unicode_text.hpp"

namespace morwick {
namespace {

// Gives out the bytes of the full lower-casing (as to_lower_unicode makes it) of the character
// at text[position]; returns its length in text. ASCII and the Cyrillic capitals, most of every
// name, need no look-up.
template <typename Out>
std::size_t lower_character(std::string_view text, std::size_t position, Out&& out) {
  const char c = text[position];
  if (static_cast<unsigned char>(c) < 0x80) {
    out(ascii_lower(c));
    return 1;
  }
  utf8proc_int32_t code_point = 0;
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data() + position);
  const utf8proc_ssize_t length =
      utf8proc_iterate(bytes, static_cast<utf8proc_ssize_t>(text.size() - position), &code_point);
  if (length <= 0) {  // not UTF-8: the byte stays as it is
    out(c);
    return 1;
  }
  if (code_point == 0x130) {  // the one letter that lowers to two: i and a combining dot
    for (const char b : std::string_view("i\xCC\x87")) out(b);
    return static_cast<std::size_t>(length);
  }
  utf8proc_int32_t lowered = code_point;
  if (code_point >= 0x410 && code_point <= 0x42F) {
    lowered = code_point + 0x20;  // А..Я
  } else if (code_point >= 0x400 && code_point <= 0x40F) {
    lowered = code_point + 0x50;  // Ѐ..Џ
  } else if (code_point < 0x430 || code_point > 0x45F) {
    lowered = utf8proc_tolower(code_point);
  }
  utf8proc_uint8_t encoded[4];
  const utf8proc_ssize_t size = utf8proc_encode_char(lowered, encoded);
  for (utf8proc_ssize_t i = 0; i < size; ++i) out(static_cast<char>(encoded[i]));
  return static_cast<std::size_t>(length);
}

// The bytes of a text's lower-casing one at a time.
class LoweredBytes {
 public:
  explicit LoweredBytes(std::string_view text) : text_(text) {}

  // The next byte, or false at the end.
  bool next(char& byte) {
    if (taken_ == held_) {
      if (position_ == text_.size()) return false;
      held_ = 0;
      taken_ = 0;
      position_ += lower_character(text_, position_, [this](char b) { held_bytes_[held_++] = b; });
    }
    byte = held_bytes_[taken_++];
    return true;
  }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
  char held_bytes_[4] = {};  // of the character lowered last
  std::size_t held_ = 0;
  std::size_t taken_ = 0;
};

// A hash of a text's lower-casing, taken eight bytes at a time in the order of the lowered
// bytes: two texts alike without letter case hash alike, however their bytes came.
class LoweredHash {
 public:
  void add(char byte) {
    word_ |= std::uint64_t{static_cast<unsigned char>(byte)} << (8 * held_);
    if (++held_ == 8) _mix();
  }

  // Eight ASCII bytes of text at position lowered at once, when they start a word of the hash.
  bool add_ascii_word(std::string_view text, std::size_t position) {
    if (held_ != 0 || text.size() - position < 8) return false;
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + position, 8);
    if ((word & 0x8080808080808080ULL) != 0) return false;
    // Adding sets a byte's high bit from 'A' on, and past 'Z': 'A'..'Z' gain 0x20.
    const std::uint64_t from_a = word + 0x3F3F3F3F3F3F3F3FULL;
    const std::uint64_t past_z = word + 0x2525252525252525ULL;
    word |= (from_a & ~past_z & 0x8080808080808080ULL) >> 2;
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    word_ = word;
    held_ = 8;
    _mix();
    return true;
  }

  std::size_t value() {
    if (held_ != 0) _mix();
    return static_cast<std::size_t>(hash_ ^ (length_ * 0xFF51AFD7ED558CCDULL));
  }

 private:
  void _mix() {
    hash_ = (hash_ ^ word_) * 0x9E3779B97F4A7C15ULL;
    hash_ ^= hash_ >> 29;
    length_ += held_;
    word_ = 0;
    held_ = 0;
  }

  std::uint64_t hash_ = 14695981039346656037ULL;
  std::uint64_t word_ = 0;
  std::size_t held_ = 0;
  std::uint64_t length_ = 0;
};

}  // namespace

std::size_t CaselessHash::operator()(std::string_view text) const {
  LoweredHash hash;
  for (std::size_t position = 0; position < text.size();) {
    if (hash.add_ascii_word(text, position)) {
      position += 8;
    } else {
      position += lower_character(text, position, [&hash](char b) { hash.add(b); });
    }
  }
  return hash.value();
}

bool CaselessEqual::operator()(std::string_view a, std::string_view b) const {
  if (a == b) return true;
  LoweredBytes lowered_a(a);
  LoweredBytes lowered_b(b);
  for (;;) {
    char from_a = 0;
    char from_b = 0;
    const bool more_a = lowered_a.next(from_a);
    const bool more_b = lowered_b.next(from_b);
    if (more_a != more_b) return false;
    if (!more_a) return true;
    if (from_a != from_b) return false;
  }
}

}  // namespace morwick
