#include "platform/limited_child.hpp"

#include <system_error>

#ifdef _WIN32
#include <windows.h>

#include <atomic>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#endif

// A sanitizer's shadow memory reserves terabytes of address space: a limit on it would stop
// the child before its first line.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MORWICK_SHADOW_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define MORWICK_SHADOW_MEMORY 1
#endif
#endif

namespace fs = std::filesystem;

namespace morwick {
namespace {

constexpr bool kLimitMemory =
#ifdef MORWICK_SHADOW_MEMORY
    false;
#else
    true;
#endif

}  // namespace

#ifdef _WIN32

namespace {

// Closes a handle when it goes out of scope.
struct Handle {
  HANDLE value = nullptr;
  explicit Handle(HANDLE handle) : value(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
  ~Handle() {
    if (value != nullptr) CloseHandle(value);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
};

[[noreturn]] void throw_last_error(const char* what) {
  throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), what);
}

// A new file in the temporary folder that is gone once its last handle is closed, so that
// nothing is left behind whatever happens to either process.
HANDLE create_output_file() {
  static std::atomic<unsigned> calls{0};
  const fs::path path = fs::temp_directory_path() / (L"morwick-child-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                                     std::to_wstring(calls++) + L".out");
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     &inherit, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

// The job ends the child past its limits, and with it when this process ends first.
HANDLE create_limiting_job(const ChildLimits& limits) {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) throw_last_error("CreateJobObjectW");
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
  // An unhandled exception ends the child at once instead of waiting on an error dialog.
  info.BasicLimitInformation.LimitFlags =
      JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION | JOB_OBJECT_LIMIT_PROCESS_TIME;
  info.BasicLimitInformation.PerProcessUserTimeLimit.QuadPart = limits.processor_time.count() * 10'000'000LL;
  if (kLimitMemory) {
    info.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_PROCESS_MEMORY;
    info.ProcessMemoryLimit = static_cast<SIZE_T>(limits.memory_bytes);
  }
  if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &info, sizeof info)) {
    CloseHandle(job);
    throw_last_error("SetInformationJobObject");
  }
  return job;
}

std::string read_output(HANDLE file, std::uint64_t limit, bool& over_limit) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) throw_last_error("GetFileSizeEx");
  over_limit = static_cast<std::uint64_t>(size.QuadPart) > limit;
  if (over_limit) return {};
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) throw_last_error("SetFilePointerEx");
  std::string output(static_cast<std::size_t>(size.QuadPart), '\0');
  std::size_t filled = 0;
  while (filled < output.size()) {
    DWORD got = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(output.size() - filled, 1 << 24));
    if (!ReadFile(file, output.data() + filled, wanted, &got, nullptr)) throw_last_error("ReadFile");
    if (got == 0) break;
    filled += got;
  }
  output.resize(filled);
  return output;
}

}  // namespace

std::wstring quoted_argument(const std::wstring& argument) {
  std::wstring text = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    text.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    text += c;
  }
  text.append(backslashes * 2, L'\\');
  return text + L"\"";
}

ChildResult run_limited_child(const fs::path& program, const std::vector<fs::path>& arguments,
                              const ChildLimits& limits) {
  std::wstring command_line = quoted_argument(program.native());
  for (const fs::path& argument : arguments) command_line += L" " + quoted_argument(argument.native());

  const Handle output(create_output_file());
  if (output.value == nullptr) throw_last_error("CreateFileW");
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const Handle input(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
  if (input.value == nullptr) throw_last_error("CreateFileW NUL");
  // Only these two handles pass to the child, whatever else this process holds inheritable.
  HANDLE passed[] = {input.value, output.value};
  SIZE_T list_size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
  std::vector<char> list_storage(list_size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_storage.data());
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &list_size)) {
    throw_last_error("InitializeProcThreadAttributeList");
  }
  struct AttributeList {
    LPPROC_THREAD_ATTRIBUTE_LIST value;
    ~AttributeList() { DeleteProcThreadAttributeList(value); }
  } const attribute_list{attributes};
  if (!UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, passed, sizeof passed, nullptr,
                                 nullptr)) {
    throw_last_error("UpdateProcThreadAttribute");
  }
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = input.value;
  startup.StartupInfo.hStdOutput = output.value;
  startup.lpAttributeList = attributes;

  const Handle job(create_limiting_job(limits));
  PROCESS_INFORMATION process{};
  // Suspended until it is in the job, so that it runs not one instruction unlimited.
  if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                      CREATE_SUSPENDED | CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                      &startup.StartupInfo, &process)) {
    throw_last_error("CreateProcessW");
  }
  const Handle child(process.hProcess);
  const Handle thread(process.hThread);
  if (!AssignProcessToJobObject(job.value, child.value)) {
    TerminateProcess(child.value, 1);
    throw_last_error("AssignProcessToJobObject");
  }
  ResumeThread(thread.value);

  ChildResult result;
  // Windows has no limit on a file's size: the output is measured while the child runs.
  const auto deadline = std::chrono::steady_clock::now() + limits.wall_time;
  while (WaitForSingleObject(child.value, 50) == WAIT_TIMEOUT) {
    LARGE_INTEGER size{};
    const bool flooding =
        GetFileSizeEx(output.value, &size) && static_cast<std::uint64_t>(size.QuadPart) > limits.output_bytes;
    const bool late = std::chrono::steady_clock::now() >= deadline;
    if (flooding || late) {
      TerminateJobObject(job.value, 1);
      WaitForSingleObject(child.value, INFINITE);
      result.end = late ? ChildResult::End::timed_out : ChildResult::End::crashed;
      return result;
    }
  }
  DWORD exit_code = 0;
  GetExitCodeProcess(child.value, &exit_code);
  result.exit_code = static_cast<int>(exit_code);
  // An exception's status (0xC0000005 for an access violation) is the exit code of a crash.
  const bool crashed = (exit_code & 0xC0000000u) == 0xC0000000u;
  bool over_limit = false;
  result.output = read_output(output.value, limits.output_bytes, over_limit);
  result.end = crashed || over_limit ? ChildResult::End::crashed : ChildResult::End::exited;
  return result;
}

#else

namespace {

// Closes a descriptor when it goes out of scope.
struct Descriptor {
  int value = -1;
  explicit Descriptor(int descriptor) : value(descriptor) {}
  ~Descriptor() {
    if (value >= 0) ::close(value);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
};

[[noreturn]] void throw_errno(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

// A file with no name in the temporary folder: nothing is left behind whatever happens.
int create_output_file() {
  std::string pattern = (fs::temp_directory_path() / "morwick-child-XXXXXX").string();
  const int descriptor = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (descriptor < 0) throw_errno("mkostemp");
  ::unlink(pattern.c_str());
  return descriptor;
}

// Between fork and exec only async-signal-safe calls: the limits, the standard streams, exec.
[[noreturn]] void become_child(const std::vector<char*>& argv, int input, int output, int exec_failure,
                               const ChildLimits& limits) {
  // A group of its own: the terminal's Ctrl+C is for the parent, which tells the user. The
  // child ends with the parent all the same, as a Windows job ends with its last handle.
  ::setpgid(0, 0);
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // Signals the parent blocks would stay blocked past exec (SIGXCPU among them).
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  const auto limit = [](int resource, rlim_t soft, rlim_t hard) {
    const rlimit value{soft, hard};
    ::setrlimit(resource, &value);
  };
  limit(RLIMIT_CORE, 0, 0);
  const auto seconds = static_cast<rlim_t>(limits.processor_time.count());
  // SIGXCPU at the soft limit, SIGKILL a second later.
  limit(RLIMIT_CPU, seconds, seconds + 1);
  // The output file is all the child writes: past the limit, SIGXFSZ.
  limit(RLIMIT_FSIZE, limits.output_bytes, limits.output_bytes);
  if (kLimitMemory) limit(RLIMIT_AS, limits.memory_bytes, limits.memory_bytes);
  if (::dup2(input, 0) >= 0 && ::dup2(output, 1) >= 0) ::execv(argv[0], argv.data());
  const int failure = errno;
  [[maybe_unused]] const ssize_t written = ::write(exec_failure, &failure, sizeof failure);
  ::_exit(127);
}

int wait_for(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

std::string read_output(int file, std::uint64_t limit) {
  if (::lseek(file, 0, SEEK_SET) < 0) throw_errno("lseek");
  std::string output;
  char buffer[65536];
  while (output.size() < limit) {
    const ssize_t got = ::read(file, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw_errno("read");
    if (got == 0) break;
    output.append(buffer, static_cast<std::size_t>(got));
  }
  return output;
}

}  // namespace

ChildResult run_limited_child(const fs::path& program, const std::vector<fs::path>& arguments,
                              const ChildLimits& limits) {
  std::vector<std::string> texts{program.native()};
  for (const fs::path& argument : arguments) texts.push_back(argument.native());
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);

  const Descriptor output(create_output_file());
  const Descriptor input(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (input.value < 0) throw_errno("open /dev/null");
  // The child writes exec's errno here; the pipe closes unread when exec succeeds.
  int exec_pipe[2];
  if (::pipe2(exec_pipe, O_CLOEXEC) != 0) throw_errno("pipe2");
  const Descriptor exec_read(exec_pipe[0]);
  Descriptor exec_write(exec_pipe[1]);

  const pid_t child = ::fork();
  if (child < 0) throw_errno("fork");
  if (child == 0) become_child(argv, input.value, output.value, exec_write.value, limits);
  ::close(exec_write.value);
  exec_write.value = -1;
  int exec_errno = 0;
  ssize_t got = 0;
  while ((got = ::read(exec_read.value, &exec_errno, sizeof exec_errno)) < 0 && errno == EINTR) {
  }
  if (got == sizeof exec_errno) {
    wait_for(child);
    throw std::system_error(exec_errno, std::generic_category(), "exec " + program.string());
  }

  const auto deadline = std::chrono::steady_clock::now() + limits.wall_time;
  ChildResult result;
  int status = 0;
  for (;;) {
    const pid_t ended = ::waitpid(child, &status, WNOHANG);
    if (ended == child) break;
    if (ended < 0 && errno != EINTR) throw_errno("waitpid");
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(child, SIGKILL);
      wait_for(child);
      result.end = ChildResult::End::timed_out;
      return result;
    }
    const timespec pause{0, 10'000'000};
    ::nanosleep(&pause, nullptr);
  }
  if (WIFEXITED(status)) {
    result.end = ChildResult::End::exited;
    result.exit_code = WEXITSTATUS(status);
  }
  result.output = read_output(output.value, limits.output_bytes);
  return result;
}

#endif

}  // namespace morwick
