/*
 * Prepares a Windows console for UTF-8 text and escape sequences, and does nothing elsewhere.
 */
#include "platform/console.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

namespace morwick {

void prepare_console() {
#ifdef _WIN32
  SetConsoleOutputCP(CP_UTF8);
  const HANDLE console = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  // The query fails when standard error is redirected, so a file or pipe is left alone.
  if (GetConsoleMode(console, &mode)) SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
#endif
}

}  // namespace morwick
