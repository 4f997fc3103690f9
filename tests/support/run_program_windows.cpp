// run_program for Windows: CreateProcessW with a command line quoted the way the C runtime
// parses it back, both output streams written to temporary files that are read once the
// child has ended (no pipe can fill and stall it).
#include <windows.h>

#include <atomic>
#include <cwchar>
#include <stdexcept>

#include "platform/limited_child.hpp"
#include "platform/utf8_path.hpp"
#include "support/run_program.hpp"
#include "support/temp_dir.hpp"

namespace morwick::testing {
namespace {

std::wstring wide(const std::string& utf8) { return path_from_utf8(utf8).native(); }

HANDLE inheritable_file(const std::filesystem::path& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A file name in the temporary folder that no other call in any process uses.
std::filesystem::path scratch_file(const char* stream) {
  static std::atomic<unsigned> calls{0};
  return std::filesystem::temp_directory_path() /
         ("morwick-run-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(calls++) + "." + stream);
}

// The C runtime writes text lines with CRLF on Windows; tests compare lines.
std::string lines_of(std::string text) {
  for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;) text.erase(at, 1);
  return text;
}

}  // namespace

ProgramResult run_program(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                          const std::vector<std::string>& extra_environment,
                          const std::filesystem::path& standard_output) {
  const std::filesystem::path out_path = standard_output.empty() ? scratch_file("stdout") : standard_output;
  const std::filesystem::path err_path = scratch_file("stderr");

  std::wstring command_line = quoted_argument(program.native());
  for (const std::string& argument : arguments) command_line += L" " + quoted_argument(wide(argument));
  // The environment block: the extra variables, then this process's own, each ended by a
  // null character, the whole block by another.
  std::wstring environment;
  for (const std::string& variable : extra_environment) environment += wide(variable) + L'\0';
  wchar_t* own = GetEnvironmentStringsW();
  for (const wchar_t* variable = own; *variable != L'\0'; variable += std::wcslen(variable) + 1) {
    environment += std::wstring(variable) + L'\0';
  }
  FreeEnvironmentStringsW(own);
  environment += L'\0';

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = inheritable_file(out_path, GENERIC_WRITE, CREATE_ALWAYS);
  startup.hStdError = inheritable_file(err_path, GENERIC_WRITE, CREATE_ALWAYS);
  startup.hStdInput = inheritable_file("NUL", GENERIC_READ, OPEN_EXISTING);
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                                      CREATE_UNICODE_ENVIRONMENT, environment.data(), nullptr, &startup, &process);
  CloseHandle(startup.hStdOutput);
  CloseHandle(startup.hStdError);
  CloseHandle(startup.hStdInput);
  if (!started) throw std::runtime_error("CreateProcessW failed");
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exit_code = 0;
  GetExitCodeProcess(process.hProcess, &exit_code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);

  ProgramResult result;
  result.exit_code = static_cast<int>(exit_code);
  if (standard_output.empty()) {
    result.standard_output = lines_of(read_file(out_path));
    std::filesystem::remove(out_path);
  }
  result.standard_error = lines_of(read_file(err_path));
  std::filesystem::remove(err_path);
  return result;
}

}  // namespace morwick::testing
