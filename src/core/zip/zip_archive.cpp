#include "zip/zip_archive.hpp"

#include <cstring>
#include <functional>
#include <mutex>
#include <string_view>

#include "platform/file_signature.hpp"
#include "platform/utf8_path.hpp"
#include "zip/archive_error.hpp"

namespace morwick {
namespace {

constexpr std::string_view kLocalHeaderSignature = "PK\x03\x04";

// A file that starts like a ZIP archive but has no directory at its end was cut short: a
// download that broke off, most often.
bool starts_like_zip(const std::filesystem::path& path) { return file_starts_with(path, kLocalHeaderSignature); }

bool starts_like_zip(const void* data, std::size_t size) {
  return std::string_view(static_cast<const char*>(data), size).starts_with(kLocalHeaderSignature);
}

// The archive takes ownership of source, also when opening fails. looks_like_zip is asked
// only when the source holds no archive: for a file it costs another opening.
zip_t* open_source(zip_source_t* source, const std::function<bool()>& looks_like_zip) {
  zip_error_t error;
  zip_error_init(&error);
  // Opening converts the members' times with mktime, whose time-zone set-up writes state of the
  // C library that only its own, unseen lock guards: one opening at a time keeps that visible.
  static std::mutex opening;
  std::unique_lock lock(opening);
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  lock.unlock();
  const int code = zip_error_code_zip(&error);
  zip_error_fini(&error);
  if (archive == nullptr) {
    zip_source_free(source);
    if (code == ZIP_ER_NOZIP && looks_like_zip()) throw ArchiveError("архив обрезан (скачан не полностью?)");
    throw ArchiveError(describe_zip_error(code));
  }
  return archive;
}

[[noreturn]] void throw_source_error(zip_error_t* error) {
  const int code = zip_error_code_zip(error);
  zip_error_fini(error);
  throw ArchiveError(describe_zip_error(code));
}

}  // namespace

std::string describe_zip_error(int code) {
  switch (code) {
    case ZIP_ER_NOZIP:
      return "не является ZIP архивом";
    case ZIP_ER_INCONS:
    case ZIP_ER_EOF:
    case ZIP_ER_SEEK:
    case ZIP_ER_READ:
      return "архив повреждён или обрезан";
    case ZIP_ER_CRC:
      return "архив повреждён: контрольная сумма не совпадает";
    case ZIP_ER_COMPNOTSUPP:
      return "неизвестный метод сжатия";
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
      return "элемент зашифрован";
    case ZIP_ER_OPEN:
      return "файл не открывается";
    case ZIP_ER_MEMORY:
      return "недостаточно памяти";
    default: {
      zip_error_t error;
      zip_error_init_with_code(&error, code);
      std::string text = std::string("архив не читается: ") + zip_error_strerror(&error);
      zip_error_fini(&error);
      return text;
    }
  }
}

ZipArchive ZipArchive::open_file(const std::filesystem::path& path) {
  zip_error_t error;
  zip_error_init(&error);
#ifdef _WIN32
  // The \\?\ form, so that a path of any length opens.
  zip_source_t* source = zip_source_win32w_create(system_path(path).c_str(), 0, -1, &error);
#else
  zip_source_t* source = zip_source_file_create(path.c_str(), 0, -1, &error);
#endif
  if (source == nullptr) throw_source_error(&error);
  zip_error_fini(&error);
  ZipArchive archive;
  archive.zip_.reset(open_source(source, [&] { return starts_like_zip(path); }));
  return archive;
}

ZipArchive ZipArchive::open_bytes(std::string bytes) {
  auto held = std::make_unique<std::string>(std::move(bytes));
  ZipArchive archive = open_view(held->data(), held->size());
  archive.bytes_ = std::move(held);
  return archive;
}

ZipArchive ZipArchive::open_view(const void* data, std::size_t size) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(data, size, 0, &error);
  if (source == nullptr) throw_source_error(&error);
  zip_error_fini(&error);
  ZipArchive archive;
  archive.zip_.reset(open_source(source, [&] { return starts_like_zip(data, size); }));
  return archive;
}

std::uint64_t ZipArchive::member_count() const {
  const zip_int64_t count = zip_get_num_entries(zip_.get(), 0);
  return count < 0 ? 0 : static_cast<std::uint64_t>(count);
}

MemberEntry ZipArchive::entry(std::uint64_t index) const {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(zip_.get(), index, ZIP_FL_ENC_RAW, &stat) != 0) {
    throw ArchiveError(describe_zip_error(zip_error_code_zip(zip_get_error(zip_.get()))));
  }
  MemberEntry entry;
  entry.raw_name = stat.name != nullptr ? stat.name : "";
  // A strict reading converts an unflagged name from cp437, so it differs from the raw
  // bytes exactly when the flag is absent and the name is not plain ASCII.
  const char* strict = zip_get_name(zip_.get(), index, ZIP_FL_ENC_STRICT);
  entry.flagged_utf8 = strict != nullptr && std::strcmp(strict, entry.raw_name.c_str()) == 0;
  entry.size = stat.size;
  entry.compressed_size = stat.comp_size;
  entry.crc = stat.crc;
  entry.method = stat.comp_method;
  entry.encrypted = stat.encryption_method != ZIP_EM_NONE;
  entry.modified = stat.mtime;
  return entry;
}

}  // namespace morwick
