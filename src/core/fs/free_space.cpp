/*
 * Estimates how much a set of writes will add to a disk and refuses to start when the folder's
 * free space is smaller. bytes_added gives a figure that suits ensure_free_space, which words its
 * error with format_size.
 */
#include "free_space.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <system_error>

#include "file_identity.hpp"
#include "utf8_path.hpp"

namespace fs = std::filesystem;

namespace morwick {

// 1025 bytes give (10250 + 1023) / 1024 = 11 tenths, shown as "1,1 КБ".
std::string format_size(std::uintmax_t bytes) {
  constexpr std::array<const char*, 5> kUnits = {"Б", "КБ", "МБ", "ГБ", "ТБ"};
  if (bytes < 1024) return std::to_string(bytes) + " " + kUnits[0];
  std::size_t unit = 0;
  // Tenths of the unit, rounded up, so that a size is never shown smaller than it is.
  std::uintmax_t scale = 1;
  while (unit + 1 < kUnits.size() && bytes >= scale * 1024) {
    scale *= 1024;
    ++unit;
  }
  const std::uintmax_t tenths = (bytes * 10 + scale - 1) / scale;
  return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10) + " " + kUnits[unit];
}

// An old file stays on disk until its replacement is renamed over it, so the largest one is added
// back. Writing 150 bytes over files of 60 and 40 needs (150 - 100) + 60 = 110.
std::uintmax_t bytes_added(std::uintmax_t bytes, const std::vector<fs::path>& destinations) {
  std::set<FileIdentity> counted;
  std::uintmax_t replaced = 0;
  std::uintmax_t largest = 0;
  for (const fs::path& destination : destinations) {
    std::error_code ec;
    const std::optional<FileFacts> facts = file_facts(destination, ec);
    // Missing destinations free nothing, and a file listed twice counts once.
    if (!facts || !counted.insert(facts->identity).second) continue;
    replaced += facts->size;
    largest = std::max(largest, facts->size);
  }
  if (replaced == 0) return bytes;
  return std::min(bytes, (bytes > replaced ? bytes - replaced : 0) + largest);
}

void ensure_free_space(const fs::path& folder, std::uintmax_t bytes) {
  std::error_code ec;
  const fs::space_info space = fs::space(system_path(folder), ec);
  // If the space cannot be queried the work goes ahead.
  if (ec || bytes <= space.available) return;
  throw NotEnoughSpaceError("Недостаточно места на диске для копий в " + path_to_utf8(folder) + ": нужно " +
                            format_size(bytes) + ", свободно " + format_size(space.available));
}

}  // namespace morwick
