// A byte source that hands out a document a few bytes per read, as an archive stream or a
// slow disk may: readers must give the same result as from one large read. It reads from
// bytes that the caller keeps alive. Shared by the tests and the scanner's fuzz target.
#pragma once

#include <algorithm>
#include <cstring>
#include <string_view>

#include "xml/byte_source.hpp"

namespace morwick::testing {

class TricklingSource : public ByteSource {
 public:
  TricklingSource(std::string_view bytes, std::size_t piece) : bytes_(bytes), piece_(piece) {}
  std::size_t read(char* buffer, std::size_t size) override {
    const std::size_t count = std::min({size, piece_, bytes_.size() - position_});
    std::memcpy(buffer, bytes_.data() + position_, count);
    position_ += count;
    return count;
  }
  bool rewindable() const override { return true; }
  void rewind() override { position_ = 0; }

 private:
  std::string_view bytes_;
  std::size_t piece_;
  std::size_t position_ = 0;
};

}  // namespace morwick::testing
