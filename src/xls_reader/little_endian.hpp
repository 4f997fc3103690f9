// Little-endian numbers inside the bytes of a .xls file; the caller checks the bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace morwick::spreadsheet {

inline std::uint16_t u16_at(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

inline std::uint32_t u32_at(std::string_view bytes, std::size_t at) {
  return u16_at(bytes, at) | (std::uint32_t{u16_at(bytes, at + 2)} << 16);
}

}  // namespace morwick::spreadsheet
