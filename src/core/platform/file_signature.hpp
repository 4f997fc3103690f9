// The first bytes of a file, which tell its format ("PK\3\4" for a ZIP archive).
#pragma once

#include <filesystem>
#include <string_view>

namespace morwick {

// Whether the file's first bytes are signature; false when it cannot be read or is shorter.
bool file_starts_with(const std::filesystem::path& path, std::string_view signature);

}  // namespace morwick
