// Paths are carried through the program as UTF-8 text; this is the one place where
// such text becomes a std::filesystem::path and back (on Windows paths are UTF-16).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace morwick {

// On Windows an absolute path (drive or share) of MAX_PATH characters or more takes the long
// \\?\ form (system_path), which every Windows 10 opens whatever its long-path setting; a
// shorter or relative path stays as given.
std::filesystem::path path_from_utf8(std::string_view utf8_text);

// The path made absolute: on Windows in the \\?\ form, resolved against the current folder
// (of the drive, for "D:folder") without Win32's dropping of trailing dots and spaces.
std::filesystem::path absolute_path_from_utf8(std::string_view utf8_text);

// The one form in which a path reaches the system. On Windows: absolute, normalized ("." and
// ".." resolved, "/" made "\\", no trailing separator) and in the \\?\ form (\\?\UNC\ for a
// share); a path already in that form stays as it is. Elsewhere the path itself.
std::filesystem::path system_path(const std::filesystem::path& path);

// The platform's usual text form: components joined by the platform's separator (without
// the \\?\ prefix on Windows).
std::string path_to_utf8(const std::filesystem::path& path);

// The last component of a path given as UTF-8 text (the file name with its extension).
std::string file_name_of(std::string_view utf8_path);

}  // namespace morwick
