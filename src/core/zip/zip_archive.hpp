// One ZIP archive opened with libzip, from a file or from bytes in memory: the one way in
// for the folder's archives and for workbooks alike, with the one set of texts for its faults.
#pragma once

#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

namespace morwick {

// What the archive's directory says about one member.
struct MemberEntry {
  std::string raw_name;  // the name's bytes as stored
  bool flagged_utf8 = false;
  std::uint64_t size = 0;             // declared inflated size
  std::uint64_t compressed_size = 0;  // declared stored size
  std::uint32_t crc = 0;
  int method = ZIP_CM_STORE;
  bool encrypted = false;
  std::time_t modified = 0;
};

class ZipArchive {
 public:
  // Throw ArchiveError with the reason the bytes are not a readable archive.
  static ZipArchive open_file(const std::filesystem::path& path);
  static ZipArchive open_bytes(std::string bytes);
  // The bytes must outlive the archive.
  static ZipArchive open_view(const void* data, std::size_t size);

  std::uint64_t member_count() const;
  // Throws ArchiveError when the directory entry cannot be read.
  MemberEntry entry(std::uint64_t index) const;
  zip_t* handle() const { return zip_.get(); }
  // The archive's own bytes, when it was opened from memory.
  const std::string* bytes() const { return bytes_.get(); }

 private:
  struct Closer {
    void operator()(zip_t* archive) const { zip_discard(archive); }
  };
  std::unique_ptr<std::string> bytes_;  // a buffer source reads them in place
  std::unique_ptr<zip_t, Closer> zip_;
};

// The reason for a libzip error code, in the words of a diagnostic line.
std::string describe_zip_error(int code);

}  // namespace morwick
