// Paths are carried through the program as UTF-8 text; this is the one place where
// such text becomes a std::filesystem::path and back (on Windows paths are UTF-16).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace morwick {

// The path as given: relative stays relative, and the text shown for it is the text given.
// What reaches the system is its system_path.
std::filesystem::path path_from_utf8(std::string_view utf8_text);

// A folder a person named, as path_from_utf8 gives it; but on Windows a folder named through a
// drive's current folder ("D:", "D:folder") is made absolute on that drive, so that the paths
// under it read as "D:\\folder\\file.xml", not "D:folder\\file.xml".
std::filesystem::path folder_from_utf8(std::string_view utf8_text);

// The path made absolute: on Windows in the \\?\ form, resolved against the current folder
// (of the drive, for "D:folder") without Win32's dropping of trailing dots and spaces.
std::filesystem::path absolute_path_from_utf8(std::string_view utf8_text);

// The one form in which a path reaches the system: every call that opens, lists, creates,
// renames or removes goes through it. On Windows: absolute, normalized ("." and ".."
// resolved, "/" made "\\", no trailing separator) and in the \\?\ form (\\?\UNC\ for a share),
// which every Windows 10 opens whatever its length and whatever its names end in (the Win32
// form drops a trailing dot or space); a path already in that form, and a drive's root, stay as
// they are. Elsewhere the path itself.
std::filesystem::path system_path(const std::filesystem::path& path);

// system_path as UTF-8 text, for libraries that take a file name as UTF-8 and open it with
// the system's wide-character calls (libxlsxwriter, libzip).
std::string system_path_text(const std::filesystem::path& path);

// The platform's usual text form: components joined by the platform's separator (without
// the \\?\ prefix on Windows).
std::string path_to_utf8(const std::filesystem::path& path);

// path_to_utf8(path_from_utf8(utf8_path)) without the path between: elsewhere than on
// Windows the text itself.
std::string utf8_path_text(std::string utf8_path);

// The last component of a path given as UTF-8 text (the file name with its extension).
std::string file_name_of(std::string_view utf8_path);

}  // namespace morwick
