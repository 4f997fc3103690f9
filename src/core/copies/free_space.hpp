// The check made before a round of copies: stop at once, with a clear message, rather than
// fill the disk and fail copy after copy.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/file_identity.hpp"

namespace morwick {

// The copies cannot fit; what() is the Russian text for the user.
class NotEnoughSpaceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A size for people: "512 Б", "1,5 КБ", "300,0 МБ", "8,6 ТБ" (binary units, one decimal).
std::string format_size(std::uintmax_t bytes);

// The files that copies will replace at their destinations (a second run into the same
// folder), noted one destination at a time so that the destinations need not be held.
class ReplacedFiles {
 public:
  // Notes the file at destination, if there is one.
  void add(const std::filesystem::path& destination);

  // The space that copies needing bytes will really add to the disk: the bytes of the files
  // noted, each file counted once however many names it has, come back as they are replaced;
  // the largest one's bytes are needed while its replacement is written beside it.
  std::uintmax_t bytes_added(std::uintmax_t bytes) const;

 private:
  std::set<FileIdentity> counted_;
  std::uintmax_t replaced_ = 0;
  std::uintmax_t largest_ = 0;
};

// Throws NotEnoughSpaceError when bytes exceed the space available to this user on the file
// system of folder: "Недостаточно места на диске для копий в {folder}: нужно {need},
// свободно {free}". A folder whose free space cannot be read is not checked.
void ensure_free_space(const std::filesystem::path& folder, std::uintmax_t bytes);

}  // namespace morwick
