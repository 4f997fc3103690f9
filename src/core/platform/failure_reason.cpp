/*
 * Sorts system error codes into a few kinds and words each for the user, while diagnostic lines
 * get the system's own text. Exceptions are told apart by their dynamic type: those carrying an
 * error code go through the sorting, and the rest give their what() text. A failed write also gets
 * a flag saying whether another program may be holding the file.
 */
#include "platform/failure_reason.hpp"

#include <filesystem>

namespace morwick {
namespace {

#ifdef _WIN32
// Windows error codes that no std::errc matches.
constexpr int kSharingViolation = 32;  // ERROR_SHARING_VIOLATION
constexpr int kLockViolation = 33;     // ERROR_LOCK_VIOLATION
constexpr int kInvalidName = 123;      // ERROR_INVALID_NAME
constexpr int kDiskFull = 112;         // ERROR_DISK_FULL
constexpr int kHandleDiskFull = 39;    // ERROR_HANDLE_DISK_FULL
constexpr int kWriteProtect = 19;      // ERROR_WRITE_PROTECT

bool is_windows_code(const std::error_code& error, int code) {
  // The category is compared too, because the same number means something else in another
  // category: 32 is a broken pipe among POSIX codes.
  return error.category() == std::system_category() && error.value() == code;
}
#endif

bool is_in_use(const std::error_code& error) {
#ifdef _WIN32
  if (is_windows_code(error, kSharingViolation) || is_windows_code(error, kLockViolation)) return true;
#endif
  return error == std::errc::text_file_busy || error == std::errc::device_or_resource_busy;
}

bool is_no_space(const std::error_code& error) {
#ifdef _WIN32
  if (is_windows_code(error, kDiskFull) || is_windows_code(error, kHandleDiskFull)) return true;
#endif
  return error == std::errc::no_space_on_device;
}

bool is_read_only(const std::error_code& error) {
#ifdef _WIN32
  if (is_windows_code(error, kWriteProtect)) return true;
#endif
  return error == std::errc::read_only_file_system;
}

}  // namespace

// The first match decides, so the specific disk and in-use cases are tested before the general
// refusal of access.
std::string system_reason(const std::error_code& error) {
  if (is_no_space(error)) return "нет места на диске";
  if (is_read_only(error)) return "диск или папка только для чтения";
  if (is_in_use(error)) return "файл занят другой программой";
  if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted) return "нет доступа";
  if (error == std::errc::filename_too_long) return "слишком длинное имя или путь";
  if (error == std::errc::no_such_file_or_directory) return "файл или папка не найдены";
  if (error == std::errc::io_error) return "ошибка ввода-вывода";
  if (error == std::errc::is_a_directory) return "на этом месте папка с тем же именем";
#ifdef _WIN32
  if (is_windows_code(error, kInvalidName)) return "недопустимое имя файла";
#endif
  return "ошибка системы (" + error.message() + ")";
}

std::string failure_reason(const std::exception& failure) {
  // Reached through the base class, so filesystem errors are covered as well.
  if (const auto* system_failure = dynamic_cast<const std::system_error*>(&failure)) {
    return system_reason(system_failure->code());
  }
  return failure.what();
}

bool may_be_open_elsewhere(const std::error_code& error) {
  // Wider than is_in_use: a plain refusal is worded "нет доступа" by system_reason, yet still
  // counts here as a possible sign of an open file.
  return is_in_use(error) || error == std::errc::permission_denied;
}

std::string describe_failure(const std::exception& failure) {
  if (const auto* fs_failure = dynamic_cast<const std::filesystem::filesystem_error*>(&failure)) {
    // The what() text of a filesystem error usually adds the operation and the paths; the code's
    // message holds the bare reason.
    return fs_failure->code().message();
  }
  return failure.what();
}

WriteFailure write_failure_of(const std::exception& failure) {
  const auto* system_failure = dynamic_cast<const std::system_error*>(&failure);
  // The null test comes first, so an exception without an error code gives false.
  return {failure_reason(failure), system_failure != nullptr && may_be_open_elsewhere(system_failure->code())};
}

}  // namespace morwick
