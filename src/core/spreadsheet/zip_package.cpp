/*
 * Opens a package through the ZIP layer and hands out its parts as streams that count what they
 * inflate. The declared size is checked when a part is opened, the bytes really produced at each
 * read, against one cap for the part and another for the package. The streams of a package add to
 * one total kept in it, so a part read twice counts twice. An ArchiveError caught here is rethrown
 * as a SpreadsheetError.
 */
#include "spreadsheet/zip_package.hpp"

#include <string>

#include "spreadsheet/spreadsheet_error.hpp"
#include "zip/archive_error.hpp"

namespace morwick::spreadsheet {
namespace {

// Whole mebibytes are shown as such, other sizes in bytes: 3145728 gives "3 МиБ", 3145729 gives
// "3145729 байт".
std::string describe_size(std::uint64_t bytes) {
  if (bytes % (1 << 20) == 0) return std::to_string(bytes >> 20) + " МиБ";
  return std::to_string(bytes) + " байт";
}

[[noreturn]] void throw_part_too_large(const std::string& name, std::uint64_t cap) {
  throw SpreadsheetError("часть " + name + " распаковывается более чем в " + describe_size(cap) +
                         " (отклонена как возможная zip-бомба)");
}

[[noreturn]] void throw_total_too_large(std::uint64_t cap) {
  throw SpreadsheetError("части книги вместе распаковываются более чем в " + describe_size(cap) +
                         " (отклонена как возможная zip-бомба)");
}

}  // namespace

// Keeps a reference to the package, whose total it updates, so the package must neither move nor
// be destroyed while the stream is in use.
PartStream::PartStream(ZipPackage& package, std::string name, std::unique_ptr<MemberStream> member)
    : package_(package), name_(std::move(name)), member_(std::move(member)) {}

std::size_t PartStream::read(char* buffer, std::size_t size) {
  std::size_t got = 0;
  try {
    got = member_->read(buffer, size);
  } catch (const ArchiveError& failure) {
    throw SpreadsheetError("часть " + name_ + " повреждена: " + failure.what());
  }
  const auto bytes = static_cast<std::uint64_t>(got);
  // Counting follows the read, so a cap can be overrun by one buffer's worth before the throw.
  // Exactly the cap is still allowed.
  inflated_ += bytes;
  package_.total_inflated() += bytes;
  if (inflated_ > package_.limits().max_part_bytes) throw_part_too_large(name_, package_.limits().max_part_bytes);
  if (package_.total_inflated() > package_.limits().max_total_bytes) {
    throw_total_too_large(package_.limits().max_total_bytes);
  }
  return static_cast<std::size_t>(bytes);
}

ZipPackage ZipPackage::open_file(const std::filesystem::path& path, const ReaderLimits& limits) {
  try {
    return ZipPackage(ZipArchive::open_file(path), limits);
  } catch (const ArchiveError& failure) {
    throw SpreadsheetError(std::string("пакет .xlsx не читается: ") + failure.what());
  }
}

ZipPackage ZipPackage::open_memory(const void* data, std::size_t size, const ReaderLimits& limits) {
  try {
    return ZipPackage(ZipArchive::open_view(data, size), limits);
  } catch (const ArchiveError& failure) {
    throw SpreadsheetError(std::string("пакет .xlsx не читается: ") + failure.what());
  }
}

// Leading slashes are dropped because ZIP entry names are stored without them: "/xl/workbook.xml"
// finds "xl/workbook.xml".
std::optional<std::string> ZipPackage::find_part(std::string_view name) const {
  while (!name.empty() && name.front() == '/') name.remove_prefix(1);
  const zip_int64_t index = zip_name_locate(archive_.handle(), std::string(name).c_str(), ZIP_FL_NOCASE);
  if (index < 0) return std::nullopt;
  // The name is returned as its raw stored bytes, which open_part looks up again with the same
  // flag.
  const char* stored = zip_get_name(archive_.handle(), static_cast<zip_uint64_t>(index), ZIP_FL_ENC_RAW);
  if (stored == nullptr) return std::nullopt;
  return std::string(stored);
}

PartStream ZipPackage::open_part(std::string_view name) {
  const std::optional<std::string> stored = find_part(name);
  if (!stored) throw SpreadsheetError("в пакете нет части " + std::string(name));
  const zip_int64_t index = zip_name_locate(archive_.handle(), stored->c_str(), ZIP_FL_ENC_RAW);
  try {
    const MemberEntry entry = archive_.entry(static_cast<std::uint64_t>(index));
    // Refuses an oversized part before inflating anything. The declared size is just the archive's
    // claim, so PartStream::read counts the real bytes as well.
    if (entry.size > limits_.max_part_bytes) throw_part_too_large(*stored, limits_.max_part_bytes);
    if (entry.encrypted) throw SpreadsheetError("книга зашифрована (защищена паролем)");
    // The part and total caps below are the workbook's own: no ratio cap on top.
    return PartStream(
        *this, *stored,
        std::make_unique<MemberStream>(archive_, static_cast<std::uint64_t>(index), MemberCaps::declared_size_only()));
  } catch (const ArchiveError& failure) {
    // Covers failures while opening; those during later reads are translated in PartStream::read.
    throw SpreadsheetError("часть " + *stored + " не читается: " + failure.what());
  }
}

}  // namespace morwick::spreadsheet
