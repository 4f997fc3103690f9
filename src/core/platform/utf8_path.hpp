// Paths are carried through the program as UTF-8 text; this is the one place where
// such text becomes a std::filesystem::path and back (on Windows paths are UTF-16).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace morwick {

// On Windows an absolute path of MAX_PATH characters or more takes the \\?\ form, which
// every Windows 10 opens whatever its long-path setting.
std::filesystem::path path_from_utf8(std::string_view utf8_text);

// The platform's usual text form: components joined by the platform's separator (without
// the \\?\ prefix on Windows).
std::string path_to_utf8(const std::filesystem::path& path);

// The last component of a path given as UTF-8 text (the file name with its extension).
std::string file_name_of(std::string_view utf8_path);

}  // namespace morwick
