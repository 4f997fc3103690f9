// Facts about files that the standard library does not give alike on every system.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace morwick::testing {

// How many names the file has (hard links). std::filesystem::hard_link_count says 1 for
// every file on Windows.
std::uintmax_t link_count(const std::filesystem::path& path);

// The system's own text for a path that names nothing, as a failed copy of it reports it:
// "No such file or directory" on Linux, the system's message (in its language) on Windows.
std::string missing_path_text(const std::filesystem::path& path);

}  // namespace morwick::testing
