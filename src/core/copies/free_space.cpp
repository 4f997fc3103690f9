/*
 * Judges whether a round of copies fits on the disk and words the message when it does not.
 * ReplacedFiles collects the sizes of the files about to be replaced, and its bytes_added turns a
 * gross need into the net growth. ensure_free_space compares a need with the free space and throws
 * with both sizes put through format_size.
 */
#include "copies/free_space.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <system_error>

#include "platform/file_identity.hpp"
#include "platform/utf8_path.hpp"

namespace fs = std::filesystem;

namespace morwick {

std::string format_size(std::uintmax_t bytes) {
  constexpr std::array<const char*, 5> kUnits = {"Б", "КБ", "МБ", "ГБ", "ТБ"};
  if (bytes < 1024) return std::to_string(bytes) + " " + kUnits[0];
  std::size_t unit = 0;
  // Tenths of the unit, rounded up, so that a size is never shown smaller than it is.
  std::uintmax_t scale = 1;
  // Stops at the last unit, so larger sizes stay in ТБ. For 1536 bytes scale ends at 1024, and
  // tenths is (15360 + 1023) / 1024 = 15, shown as "1,5 КБ".
  while (unit + 1 < kUnits.size() && bytes >= scale * 1024) {
    scale *= 1024;
    ++unit;
  }
  const std::uintmax_t tenths = (bytes * 10 + scale - 1) / scale;
  return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10) + " " + kUnits[unit];
}

void ReplacedFiles::add(const fs::path& destination) {
  std::error_code ec;
  const std::optional<FileFacts> facts = file_facts(destination, ec);
  // A second name of a file already noted fails the insert, so its size is not added twice.
  if (!facts || !counted_.insert(facts->identity).second) return;
  replaced_ += facts->size;
  largest_ = std::max(largest_, facts->size);
}

std::uintmax_t ReplacedFiles::bytes_added(std::uintmax_t bytes) const {
  if (replaced_ == 0) return bytes;
  // With 300 bytes replaced, the largest 200, copies of 350 need 50 + 200 = 250. Copies of 100
  // would give 0 + 200, which min holds down to 100.
  return std::min(bytes, (bytes > replaced_ ? bytes - replaced_ : 0) + largest_);
}

void ensure_free_space(const fs::path& folder, std::uintmax_t bytes) {
  std::error_code ec;
  const fs::space_info space = fs::space(system_path(folder), ec);
  if (ec || bytes <= space.available) return;
  throw NotEnoughSpaceError("Недостаточно места на диске для копий в " + path_to_utf8(folder) + ": нужно " +
                            format_size(bytes) + ", свободно " + format_size(space.available));
}

}  // namespace morwick
