// The check made before a round of copies: stop at once, with a clear message, rather than
// fill the disk and fail copy after copy.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace morwick {

// The copies cannot fit; what() is the Russian text for the user.
class NotEnoughSpaceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A size for people: "512 Б", "1,5 КБ", "300,0 МБ", "8,6 ТБ" (binary units, one decimal).
std::string format_size(std::uintmax_t bytes);

// The space that copies needing bytes will really add to a disk where they replace the
// files at destinations (a second run into the same folder): the bytes of the files found
// there, each file counted once however many names it has, come back as they are replaced;
// the largest replaced file's bytes are needed while its replacement is written beside it.
std::uintmax_t bytes_added(std::uintmax_t bytes, const std::vector<std::filesystem::path>& destinations);

// Throws NotEnoughSpaceError when bytes exceed the space available to this user on the file
// system of folder: "Недостаточно места на диске для копий в {folder}: нужно {need},
// свободно {free}". A folder whose free space cannot be read is not checked.
void ensure_free_space(const std::filesystem::path& folder, std::uintmax_t bytes);

}  // namespace morwick
