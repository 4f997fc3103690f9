#include "platform/program_directory.hpp"

#include <system_error>

#ifdef _WIN32
#include <windows.h>

#include <string>
#endif

namespace fs = std::filesystem;

namespace morwick {

#ifdef _WIN32

fs::path program_directory() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) {
      throw fs::filesystem_error("cannot find the program's path",
                                 std::error_code(static_cast<int>(GetLastError()), std::system_category()));
    }
    // A full buffer may hold a truncated path (the \\?\ form allows 32767 characters).
    if (length < buffer.size()) {
      buffer.resize(length);
      return fs::path(buffer).parent_path();
    }
    buffer.resize(buffer.size() * 2);
  }
}

#else

fs::path program_directory() {
  // /proc/self/exe names the executable itself, also when it was started through a link
  // or from another working directory.
  return fs::read_symlink("/proc/self/exe").parent_path();
}

#endif

}  // namespace morwick
