#include "xml/windows_1251_source.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace morwick {
namespace {

// The characters of bytes 0x80 to 0xBF; 0 marks the undefined 0x98. Bytes 0xC0 to 0xFF are
// U+0410 to U+044F in order.
constexpr std::array<std::uint16_t, 64> kUpperHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0000, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

// The UTF-8 form of a byte above 0x7F into out (3 bytes of room); its length.
std::size_t encode(unsigned char byte, char* out) {
  const std::uint32_t code = byte >= 0xC0 ? 0x0410u + (byte - 0xC0u) : kUpperHalf[byte - 0x80u];
  if (code == 0) throw std::runtime_error("windows-1251: byte 0x98 stands for no character");
  if (code < 0x800) {
    out[0] = static_cast<char>(0xC0 | (code >> 6));
    out[1] = static_cast<char>(0x80 | (code & 0x3F));
    return 2;
  }
  out[0] = static_cast<char>(0xE0 | (code >> 12));
  out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (code & 0x3F));
  return 3;
}

}  // namespace

std::size_t Windows1251ByteSource::read(char* buffer, std::size_t size) {
  std::size_t written = std::min(size, carried_end_ - carried_begin_);
  std::copy_n(carried_.begin() + static_cast<std::ptrdiff_t>(carried_begin_), written, buffer);
  carried_begin_ += written;
  if (written == size) return written;
  // Every byte gives at most three: this many always fit, the last one carried when needed.
  // The raw bytes go through a small buffer, made once per document and not zeroed: a buffer
  // a third of the reader's would be allocated, zeroed and paged in for every document.
  const std::size_t wanted = std::clamp<std::size_t>((size - written) / 3, 1, kRawChunkBytes);
  if (!raw_bytes_) raw_bytes_ = std::make_unique_for_overwrite<char[]>(kRawChunkBytes);
  const std::size_t count = raw_.read(raw_bytes_.get(), wanted);
  const char* raw = raw_bytes_.get();
  for (std::size_t i = 0; i < count; ++i) {
    // ASCII goes over as it is, a word at a time where it can.
    std::size_t ascii_end = i;
    std::uint64_t word = 0;
    while (ascii_end + 8 <= count && (std::memcpy(&word, raw + ascii_end, 8), (word & 0x8080808080808080u) == 0)) {
      ascii_end += 8;
    }
    while (ascii_end < count && static_cast<unsigned char>(raw[ascii_end]) < 0x80) ++ascii_end;
    std::memcpy(buffer + written, raw + i, ascii_end - i);
    written += ascii_end - i;
    i = ascii_end;
    if (i == count) break;
    const auto byte = static_cast<unsigned char>(raw[i]);
    std::array<char, 3> encoded{};
    const std::size_t length = encode(byte, encoded.data());
    const std::size_t fitting = std::min(length, size - written);
    std::copy_n(encoded.begin(), fitting, buffer + written);
    written += fitting;
    if (fitting < length) {
      carried_ = encoded;
      carried_begin_ = fitting;
      carried_end_ = length;
    }
  }
  return written;
}

void Windows1251ByteSource::rewind() {
  raw_.rewind();
  carried_begin_ = carried_end_ = 0;
}

}  // namespace morwick
