#include "zip_package.hpp"

#include <string>
#include <system_error>

#include "spreadsheet_error.hpp"
#include "utf8_path.hpp"

namespace morwick::spreadsheet {
namespace {

// libzip's own texts are English; these are the failures a list can meet.
std::string describe_zip_code(int code) {
  switch (code) {
    case ZIP_ER_MULTIDISK:
      return "многотомные архивы не поддерживаются";
    case ZIP_ER_SEEK:
      return "ошибка перемещения по файлу";
    case ZIP_ER_READ:
      return "ошибка чтения";
    case ZIP_ER_CRC:
      return "не сходится контрольная сумма";
    case ZIP_ER_NOENT:
      return "файл не найден";
    case ZIP_ER_OPEN:
      return "файл не открывается";
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA:
      return "сжатые данные повреждены";
    case ZIP_ER_MEMORY:
      return "не хватает памяти";
    case ZIP_ER_COMPNOTSUPP:
      return "способ сжатия не поддерживается";
    case ZIP_ER_EOF:
      return "файл обрывается раньше конца";
    case ZIP_ER_NOZIP:
      return "это не zip-архив";
    case ZIP_ER_INCONS:
      return "архив повреждён (нарушена его структура)";
    case ZIP_ER_ENCRNOTSUPP:
      return "способ шифрования не поддерживается";
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
      return "архив защищён паролем";
    default:
      return "ошибка zip " + std::to_string(code);
  }
}

// The failure and, for a failure of the system, the system's own text ("Permission denied").
std::string describe_zip_error(zip_error_t* error) {
  std::string text = describe_zip_code(zip_error_code_zip(error));
  if (zip_error_system_type(error) == ZIP_ET_SYS && zip_error_code_system(error) != 0) {
    text += ": " + std::generic_category().message(zip_error_code_system(error));
  }
  return text;
}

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

PartStream::PartStream(ZipPackage& package, std::string name, ZipFilePtr file)
    : package_(package), name_(std::move(name)), file_(std::move(file)) {}

std::size_t PartStream::read(char* buffer, std::size_t size) {
  const zip_int64_t got = zip_fread(file_.get(), buffer, size);
  if (got < 0) {
    throw SpreadsheetError("часть " + name_ + " повреждена: " + describe_zip_error(zip_file_get_error(file_.get())));
  }
  const auto bytes = static_cast<std::uint64_t>(got);
  inflated_ += bytes;
  package_.total_inflated() += bytes;
  if (inflated_ > package_.limits().max_part_bytes) throw_part_too_large(name_, package_.limits().max_part_bytes);
  if (package_.total_inflated() > package_.limits().max_total_bytes) {
    throw_total_too_large(package_.limits().max_total_bytes);
  }
  return static_cast<std::size_t>(bytes);
}

ZipPackage ZipPackage::open_file(const std::filesystem::path& path, const ReaderLimits& limits) {
  int code = 0;
  zip_t* archive = zip_open(path_to_utf8(path).c_str(), ZIP_RDONLY, &code);
  if (archive == nullptr) throw SpreadsheetError("пакет .xlsx не читается: " + describe_zip_code(code));
  return ZipPackage(ZipArchivePtr(archive), limits);
}

ZipPackage ZipPackage::open_memory(const void* data, std::size_t size, const ReaderLimits& limits) {
  zip_error_t error;
  zip_error_init(&error);
  ZipSourcePtr source(zip_source_buffer_create(data, size, 0, &error));
  if (!source) {
    std::string text = describe_zip_error(&error);
    zip_error_fini(&error);
    throw SpreadsheetError("пакет .xlsx не читается: " + text);
  }
  zip_t* archive = zip_open_from_source(source.get(), ZIP_RDONLY, &error);
  if (archive == nullptr) {
    std::string text = describe_zip_error(&error);
    zip_error_fini(&error);
    throw SpreadsheetError("пакет .xlsx не читается: " + text);
  }
  zip_error_fini(&error);
  source.release();  // the archive owns the source now
  return ZipPackage(ZipArchivePtr(archive), limits);
}

std::optional<std::string> ZipPackage::find_part(std::string_view name) const {
  while (!name.empty() && name.front() == '/') name.remove_prefix(1);
  const zip_int64_t index = zip_name_locate(archive_.get(), std::string(name).c_str(), ZIP_FL_NOCASE);
  if (index < 0) return std::nullopt;
  const char* stored = zip_get_name(archive_.get(), static_cast<zip_uint64_t>(index), ZIP_FL_ENC_RAW);
  if (stored == nullptr) return std::nullopt;
  return std::string(stored);
}

PartStream ZipPackage::open_part(std::string_view name) {
  const std::optional<std::string> stored = find_part(name);
  if (!stored) throw SpreadsheetError("в пакете нет части " + std::string(name));
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat(archive_.get(), stored->c_str(), ZIP_FL_ENC_RAW, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) != 0 &&
      stat.size > limits_.max_part_bytes) {
    throw_part_too_large(*stored, limits_.max_part_bytes);
  }
  zip_file_t* file = zip_fopen(archive_.get(), stored->c_str(), ZIP_FL_ENC_RAW);
  if (file == nullptr) {
    const int code = zip_error_code_zip(zip_get_error(archive_.get()));
    if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD) {
      throw SpreadsheetError("книга зашифрована (защищена паролем)");
    }
    throw SpreadsheetError("часть " + *stored + " не читается: " + describe_zip_error(zip_get_error(archive_.get())));
  }
  return PartStream(*this, *stored, ZipFilePtr(file));
}

}  // namespace morwick::spreadsheet
