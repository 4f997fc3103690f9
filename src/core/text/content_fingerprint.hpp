// A 64-bit fingerprint of a sequence of texts (FNV-1a over each text's length and bytes, so
// that ("ab", "c") and ("a", "bc") differ): tells whether an output that a run would write
// again holds what the one on disk holds, without keeping the old content. Two different
// contents share a fingerprint by accident about once in 2^64.
#pragma once

#include <cstdint>
#include <string_view>

namespace morwick {

class ContentFingerprint {
 public:
  void add(std::string_view text) {
    _add_length(text.size());
    for (const char c : text) _add_byte(static_cast<unsigned char>(c));
  }
  void add(std::uint64_t number) {
    for (int shift = 0; shift < 64; shift += 8) _add_byte(static_cast<unsigned char>(number >> shift));
  }
  std::uint64_t value() const { return value_; }

 private:
  void _add_length(std::size_t length) { add(static_cast<std::uint64_t>(length)); }
  void _add_byte(unsigned char byte) {
    value_ ^= byte;
    value_ *= 0x100000001b3ULL;
  }

  std::uint64_t value_ = 0xcbf29ce484222325ULL;
};

}  // namespace morwick
