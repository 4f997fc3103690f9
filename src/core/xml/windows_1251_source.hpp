// A windows-1251 document read as UTF-8, so that the plain-document reader can take the
// registry's older documents too. Each byte becomes the character iconv makes of it; the one
// byte the code page leaves undefined (0x98) ends the reading with an error, and the
// document is then libxml2's to judge.
#pragma once

#include <array>
#include <cstddef>
#include <memory>

#include "xml/byte_source.hpp"

namespace morwick {

class Windows1251ByteSource : public ByteSource {
 public:
  explicit Windows1251ByteSource(ByteSource& raw) : raw_(raw) {}

  // Throws std::runtime_error at the undefined byte, and whatever the raw source throws.
  std::size_t read(char* buffer, std::size_t size) override;
  bool rewindable() const override { return raw_.rewindable(); }
  void rewind() override;

 private:
  static constexpr std::size_t kRawChunkBytes = 64 * 1024;

  ByteSource& raw_;
  std::unique_ptr<char[]> raw_bytes_;
  // The rest of a character whose UTF-8 form did not fit into the last read.
  std::array<char, 3> carried_{};
  std::size_t carried_begin_ = 0;
  std::size_t carried_end_ = 0;
};

}  // namespace morwick
