/*
 * Finds a named stream inside a compound file and returns a copy of its bytes. Each request first
 * rebuilds the layout: the header leads to the FAT, and the FAT's chains lead to the directory and
 * the mini FAT. The directory entry then gives the stream's first sector and size, and the size
 * decides whether its chain runs through regular sectors or through the mini stream. Nothing is
 * cached between requests, and damage met on the way gives an empty optional instead of partial
 * data.
 */
#include "compound_file.hpp"

#include <algorithm>
#include <cctype>

#include "little_endian.hpp"

namespace morwick::spreadsheet {
namespace {

// The explicit length makes the view exactly eight bytes without a search for a terminating zero.
constexpr std::string_view kSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
// Higher numbers are markers such as the end of a chain, not places in the file.
constexpr std::uint32_t kLastRegularSector = 0xFFFFFFFA;
// The list starts at 0x4C, so 76 + 109 * 4 = 512: it fills the header to its last byte.
constexpr std::size_t kHeaderDifatEntries = 109;
constexpr std::size_t kDirectoryEntryBytes = 128;
constexpr std::uint8_t kStreamEntry = 2;
constexpr std::uint8_t kRootEntry = 5;

// Follows a chain through table from first, reading each link's piece with read; nothing when
// a link leaves the table or the chain loops.
template <typename Read>
std::optional<std::string> follow_chain(const std::vector<std::uint32_t>& table, std::uint32_t first,
                                        std::uint64_t size, Read&& read) {
  std::string out;
  std::size_t steps = 0;
  // The size ends the walk, not the end marker: 1000 bytes in 512-byte sectors take two links. A
  // size of zero reads nothing, whatever first holds.
  for (std::uint32_t sector = first; out.size() < size; sector = table[sector]) {
    // Must come before the table[sector] of the loop's step. An end marker met too early also
    // fails here, being past the table; a chain without repeats cannot have more links than the
    // table has entries.
    if (sector >= table.size() || ++steps > table.size()) return std::nullopt;
    if (!read(sector, out)) return std::nullopt;
  }
  // Only ever shortens: drops the unused tail of the last sector, 24 bytes when 1000 were wanted
  // and 1024 read.
  out.resize(static_cast<std::size_t>(size));
  return out;
}

}  // namespace

// What one request needs to know of the file. In fat and mini_fat the entry at a sector's number
// is the number of the next sector in its chain; directory holds the entries end to end, the root
// first. Streams of mini_cutoff bytes or more use regular sectors.
struct CompoundFile::Layout {
  std::size_t sector_bytes = 512;
  std::size_t mini_sector_bytes = 64;
  std::uint32_t mini_cutoff = 4096;
  std::vector<std::uint32_t> fat;
  std::vector<std::uint32_t> mini_fat;
  std::string directory;
};

// Builds the parts in the order they depend on each other: the FAT must be complete before
// whole_chain can collect the directory and the mini FAT. One unreadable sector among them makes
// the whole result empty.
std::optional<CompoundFile::Layout> CompoundFile::_layout() const {
  // The length check comes first because every header field below is read at a fixed offset within
  // these 512 bytes.
  if (bytes_.size() < 512 || bytes_.substr(0, kSignature.size()) != kSignature) return std::nullopt;
  Layout layout;
  const std::uint16_t sector_shift = u16_at(bytes_, 0x1E);
  const std::uint16_t mini_shift = u16_at(bytes_, 0x20);
  // Allows sectors of 512 or 4096 bytes and mini sectors of 64, which also keeps the shifts below
  // in range.
  if ((sector_shift != 9 && sector_shift != 12) || mini_shift != 6) return std::nullopt;
  layout.sector_bytes = std::size_t{1} << sector_shift;
  layout.mini_sector_bytes = std::size_t{1} << mini_shift;
  layout.mini_cutoff = u32_at(bytes_, 0x38);
  const std::size_t sectors_in_file = bytes_.size() / layout.sector_bytes;
  const auto sector_at = [&](std::uint32_t sector) -> std::optional<std::string_view> {
    // The header occupies the first sector's place, so sector 0 starts at 512 or 4096. The sum is
    // done in 64 bits so that a large sector number cannot wrap round.
    const std::uint64_t offset = (std::uint64_t{sector} + 1) * layout.sector_bytes;
    if (sector > kLastRegularSector || offset + layout.sector_bytes > bytes_.size()) return std::nullopt;
    return bytes_.substr(static_cast<std::size_t>(offset), layout.sector_bytes);
  };

  // The FAT's sectors: the header's list, then the DIFAT chain.
  std::vector<std::uint32_t> fat_sectors;
  const std::uint32_t fat_sector_count = u32_at(bytes_, 0x2C);
  // Bounds the list before it grows: a file cannot have more FAT sectors than sectors.
  if (fat_sector_count > sectors_in_file) return std::nullopt;
  for (std::size_t i = 0; i < kHeaderDifatEntries && fat_sectors.size() < fat_sector_count; ++i) {
    fat_sectors.push_back(u32_at(bytes_, 0x4C + 4 * i));
  }
  std::uint32_t difat = u32_at(bytes_, 0x44);
  for (std::size_t steps = 0; fat_sectors.size() < fat_sector_count; ++steps) {
    const std::optional<std::string_view> sector = sector_at(difat);
    if (!sector || steps > sectors_in_file) return std::nullopt;
    // The last four bytes of a DIFAT sector hold the number of the next one, so 512 bytes give 127
    // entries and the link at byte 508.
    const std::size_t entries = layout.sector_bytes / 4 - 1;
    for (std::size_t i = 0; i < entries && fat_sectors.size() < fat_sector_count; ++i) {
      fat_sectors.push_back(u32_at(*sector, 4 * i));
    }
    difat = u32_at(*sector, 4 * entries);
  }
  for (const std::uint32_t fat_sector : fat_sectors) {
    const std::optional<std::string_view> sector = sector_at(fat_sector);
    if (!sector) return std::nullopt;
    // The sectors are joined in list order, since a link's position in the joined table is the
    // sector number it belongs to.
    for (std::size_t i = 0; i + 4 <= sector->size(); i += 4) layout.fat.push_back(u32_at(*sector, i));
  }
  const auto read_sector = [&](std::uint32_t sector, std::string& out) {
    const std::optional<std::string_view> bytes = sector_at(sector);
    if (bytes) out.append(*bytes);
    return bytes.has_value();
  };
  // A chain of regular sectors to its end, whatever its length.
  const auto whole_chain = [&](std::uint32_t first) -> std::optional<std::string> {
    std::string out;
    std::size_t steps = 0;
    // No size is known here, so only the end marker finishes the chain; a chain that starts with
    // the marker is empty, not damaged.
    for (std::uint32_t sector = first; sector != kEndOfChain; sector = layout.fat[sector]) {
      if (sector >= layout.fat.size() || ++steps > layout.fat.size() || !read_sector(sector, out)) return std::nullopt;
    }
    return out;
  };
  std::optional<std::string> directory = whole_chain(u32_at(bytes_, 0x30));
  // At least one whole entry must exist, because stream() reads the root entry's fields without
  // checking the length again.
  if (!directory || directory->size() < kDirectoryEntryBytes) return std::nullopt;
  layout.directory = std::move(*directory);
  if (u32_at(bytes_, 0x40) > 0) {
    std::optional<std::string> mini_fat = whole_chain(u32_at(bytes_, 0x3C));
    if (!mini_fat) return std::nullopt;
    for (std::size_t i = 0; i + 4 <= mini_fat->size(); i += 4) layout.mini_fat.push_back(u32_at(*mini_fat, i));
  }
  return layout;
}

std::optional<std::string> CompoundFile::stream(std::string_view name) const {
  const std::optional<Layout> layout = _layout();
  if (!layout) return std::nullopt;
  const std::string& directory = layout->directory;
  const auto entry_name = [&](std::size_t at) {
    // The stored length is capped at the 64 bytes of the name field, so a damaged one cannot run
    // into the entry's other fields.
    const std::size_t name_bytes = std::min<std::size_t>(u16_at(directory, at + 0x40), 64);
    std::string ascii;
    for (std::size_t i = 0; i + 1 < name_bytes; i += 2) {
      const std::uint16_t unit = u16_at(directory, at + i);
      if (unit == 0) break;
      ascii += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    return ascii;
  };
  // The casts matter: tolower is undefined for a negative char.
  const auto same_name = [](std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
  };
  const auto read_regular = [&](std::uint32_t first, std::uint64_t size) {
    return follow_chain(layout->fat, first, size, [&](std::uint32_t sector, std::string& out) {
      const std::uint64_t offset = (std::uint64_t{sector} + 1) * layout->sector_bytes;
      if (offset + layout->sector_bytes > bytes_.size()) return false;
      out.append(bytes_.substr(static_cast<std::size_t>(offset), layout->sector_bytes));
      return true;
    });
  };
  if (static_cast<unsigned char>(directory[0x42]) != kRootEntry) return std::nullopt;
  for (std::size_t at = 0; at + kDirectoryEntryBytes <= directory.size(); at += kDirectoryEntryBytes) {
    if (static_cast<unsigned char>(directory[at + 0x42]) != kStreamEntry || !same_name(entry_name(at), name)) continue;
    const std::uint32_t first = u32_at(directory, at + 0x74);
    const std::uint64_t size = u32_at(directory, at + 0x78);
    // Refuses an impossible size before any chain is followed for it.
    if (size > bytes_.size()) return std::nullopt;
    // A size equal to the cutoff is already regular: with 4096, a stream of 4095 bytes is the
    // largest small one.
    if (size >= layout->mini_cutoff) return read_regular(first, size);
    // A small stream lies in the mini stream, which the root entry holds.
    const std::uint64_t mini_stream_size = u32_at(directory, 0x78);
    if (mini_stream_size > bytes_.size()) return std::nullopt;
    const std::optional<std::string> mini_stream = read_regular(u32_at(directory, 0x74), mini_stream_size);
    if (!mini_stream) return std::nullopt;
    return follow_chain(layout->mini_fat, first, size, [&](std::uint32_t sector, std::string& out) {
      // No place is added for a header here: mini sector 3 starts at byte 192 of the mini stream.
      const std::uint64_t offset = std::uint64_t{sector} * layout->mini_sector_bytes;
      if (offset + layout->mini_sector_bytes > mini_stream->size()) return false;
      out.append(mini_stream->substr(static_cast<std::size_t>(offset), layout->mini_sector_bytes));
      return true;
    });
  }
  return std::nullopt;
}

}  // namespace morwick::spreadsheet
