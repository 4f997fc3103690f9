// A 64-bit fingerprint of a sequence of texts and numbers (each text's length, then its bytes
// eight at a time, each word mixed in by a multiply and a shift, so that ("ab", "c") and
// ("a", "bc") differ): tells whether an output that a run would write again holds what the one
// on disk holds, without keeping the old content. Two different contents share a fingerprint
// by accident about once in 2^64. Fingerprints are kept in results folders: a change of this
// mixing only makes the next run write its outputs once more.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace morwick {

class ContentFingerprint {
 public:
  void add(std::string_view text) {
    add(static_cast<std::uint64_t>(text.size()));
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, text.data() + i, 8);
      add(word);
    }
    if (i < text.size()) {
      std::uint64_t word = 0;
      std::memcpy(&word, text.data() + i, text.size() - i);
      add(word);
    }
  }
  void add(std::uint64_t number) {
    value_ = (value_ ^ number) * 0x9E3779B97F4A7C15ULL;
    value_ ^= value_ >> 32;
  }
  std::uint64_t value() const { return value_; }

 private:
  std::uint64_t value_ = 0xcbf29ce484222325ULL;
};

}  // namespace morwick
