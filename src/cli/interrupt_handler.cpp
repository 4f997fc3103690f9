#include "interrupt_handler.hpp"

#include <cstdlib>
#include <string_view>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#include <csignal>
#endif

namespace morwick::cli {
namespace {

// Read by the handler, which may only touch lock-free atomics and async-signal-safe calls.
std::atomic<bool>* g_flag = nullptr;

constexpr std::string_view kStopping =
    "\nПрерывание: обработка остановится перед следующим файлом и запишет отчет; "
    "повторное Ctrl+C завершит программу сразу\n";

// Whether this press should end the program at once: the run was asked to stop before.
bool _ask_run_to_stop() {
  if (g_flag->exchange(true)) return true;
#ifdef _WIN32
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), kStopping.data(), static_cast<DWORD>(kStopping.size()), &written, nullptr);
#else
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, kStopping.data(), kStopping.size());
#endif
  return false;
}

#ifdef _WIN32
BOOL WINAPI _on_console_event(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  // Runs on a thread of its own; ExitProcess ends the worker too.
  if (_ask_run_to_stop()) ExitProcess(kExitInterrupted);
  return TRUE;
}
#else
struct sigaction g_previous {};

void _on_sigint(int) {
  if (_ask_run_to_stop()) ::_exit(kExitInterrupted);
}
#endif

}  // namespace

static_assert(std::atomic<bool>::is_always_lock_free);

InterruptHandler::InterruptHandler(std::shared_ptr<std::atomic<bool>> flag) : flag_(std::move(flag)) {
  g_flag = flag_.get();
#ifdef _WIN32
  SetConsoleCtrlHandler(&_on_console_event, TRUE);
#else
  struct sigaction action {};
  action.sa_handler = &_on_sigint;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // file work goes on where the signal found it
  sigaction(SIGINT, &action, &g_previous);
#endif
}

InterruptHandler::~InterruptHandler() {
#ifdef _WIN32
  SetConsoleCtrlHandler(&_on_console_event, FALSE);
#else
  sigaction(SIGINT, &g_previous, nullptr);
#endif
  g_flag = nullptr;
}

}  // namespace morwick::cli
