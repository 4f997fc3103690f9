// An .xlsx package opened through the ZIP layer, from a file or from memory, whose parts
// are read as member streams under the reader's inflation caps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <memory>

#include "spreadsheet/reader_limits.hpp"
#include "zip/member_stream.hpp"
#include "zip/zip_archive.hpp"

namespace morwick::spreadsheet {

class ZipPackage;

// One part being read. Counts what it inflates against both caps.
class PartStream {
 public:
  PartStream(ZipPackage& package, std::string name, std::unique_ptr<MemberStream> member);

  // Reads up to size bytes; 0 at the end. Throws SpreadsheetError on a cap or a damage.
  std::size_t read(char* buffer, std::size_t size);
  const std::string& name() const { return name_; }

 private:
  ZipPackage& package_;
  std::string name_;
  std::unique_ptr<MemberStream> member_;
  std::uint64_t inflated_ = 0;
};

class ZipPackage {
 public:
  static ZipPackage open_file(const std::filesystem::path& path, const ReaderLimits& limits);
  // The bytes must outlive the package.
  static ZipPackage open_memory(const void* data, std::size_t size, const ReaderLimits& limits);

  // The stored name of a part, matched without regard to letter case as part names are.
  std::optional<std::string> find_part(std::string_view name) const;
  bool has_part(std::string_view name) const { return find_part(name).has_value(); }
  // Throws SpreadsheetError when the part is missing or cannot be opened.
  PartStream open_part(std::string_view name);

  const ReaderLimits& limits() const { return limits_; }
  std::uint64_t& total_inflated() { return total_inflated_; }

 private:
  ZipPackage(ZipArchive archive, const ReaderLimits& limits) : archive_(std::move(archive)), limits_(limits) {}

  ZipArchive archive_;
  ReaderLimits limits_;
  std::uint64_t total_inflated_ = 0;
};

}  // namespace morwick::spreadsheet
