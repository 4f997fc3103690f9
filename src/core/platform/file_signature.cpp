/*
 * Reads as many bytes as the signature has, unconverted, and compares them.
 */
#include "file_signature.hpp"
#include "utf8_path.hpp"

#include <fstream>
#include <string>

namespace morwick {

bool file_starts_with(const std::filesystem::path& path, std::string_view signature) {
  std::ifstream in(system_path(path), std::ios::binary);
  std::string head(signature.size(), '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  // After a short read the rest of head is still zero bytes, so the count is checked too.
  return in.gcount() == static_cast<std::streamsize>(head.size()) && head == signature;
}

}  // namespace morwick
