/*
 * Makes the names of temporary files and deletes those whose writer has gone. The process id
 * placed in a name is the link between the two halves: cleaning parses it back out and asks the
 * system whether that process still runs. A name that does not parse is never touched, so the
 * parser has to follow every change to the generated pattern.
 */
#include "fs/temporary_names.hpp"

#include <atomic>
#include <charconv>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "platform/directory_listing.hpp"
#include "platform/utf8_path.hpp"

namespace fs = std::filesystem;

namespace morwick {
namespace {

constexpr std::string_view kPrefix = ".morwick-";
constexpr std::string_view kSuffix = ".tmp";

#ifdef _WIN32
long own_process_id() { return static_cast<long>(GetCurrentProcessId()); }
#else
// Asked of the system once, not for every name; a child forked from this process asks again.
std::atomic<long> known_process_id{0};

long own_process_id() {
  long id = known_process_id.load(std::memory_order_relaxed);
  if (id == 0) {
    // Registered once, before the id is first stored: a forked child that kept its parent's id
    // would make names under it. If registration fails, nothing is stored and each call asks the
    // system.
    static const bool forgotten_in_children =
        ::pthread_atfork(nullptr, nullptr, [] { known_process_id.store(0, std::memory_order_relaxed); }) == 0;
    id = static_cast<long>(::getpid());
    if (forgotten_in_children) known_process_id.store(id, std::memory_order_relaxed);
  }
  return id;
}
#endif

// Reads the decimal digits at the start of text into value; the count of digits read.
std::size_t read_digits(std::string_view text, long& value) {
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  // Digits too large for a long count as none, so the caller turns the name down.
  if (digits == 0 || std::from_chars(text.data(), text.data() + digits, value).ec != std::errc()) return 0;
  return digits;
}

}  // namespace

std::string make_temporary_name() {
  static std::atomic<unsigned long> counter{0};
  return std::string(kPrefix) + std::to_string(own_process_id()) + "-" + std::to_string(++counter) +
         std::string(kSuffix);
}

std::optional<long> temporary_name_owner(std::string_view name) {
  if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return std::nullopt;
  // The prefix ends in '-', which the suffix lacks, so the two cannot overlap and the length
  // cannot wrap. ".morwick-4321-7.tmp" leaves "4321-7": four digits, the dash, then "7".
  std::string_view rest = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  long pid = 0;
  long counter = 0;
  const std::size_t pid_digits = read_digits(rest, pid);
  if (pid_digits == 0 || pid_digits >= rest.size() || rest[pid_digits] != '-') return std::nullopt;
  rest.remove_prefix(pid_digits + 1);
  if (read_digits(rest, counter) != rest.size()) return std::nullopt;
  return pid;
}

bool process_is_running(long pid) {
  // To kill(), zero and negative ids mean process groups, so they must not reach it.
  if (pid <= 0) return false;
#ifdef _WIN32
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;  // it exists, but is not ours
  // A process that has ended can still be opened while someone holds a handle to it; only the
  // wait, which times out at once for a live one, tells them apart.
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
#else
  // Signal 0 only asks whether the process exists; EPERM: it does, under another user.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
#endif
}

bool remove_if_stale_temporary(const fs::path& folder, const DirectoryEntry& entry) {
  const std::optional<long> owner = temporary_name_owner(entry.name);
  if (!owner) return false;
  if (entry.kind == EntryKind::file && *owner != own_process_id() && !process_is_running(*owner)) {
    std::error_code ignored;
    fs::remove(system_path(folder / path_from_utf8(entry.name)), ignored);
  }
  // True also when the file is still in use or could not be removed.
  return true;
}

void remove_stale_temporaries(const fs::path& folder) {
  std::error_code ec;
  for (const DirectoryEntry& entry : list_directory(folder, ec)) remove_if_stale_temporary(folder, entry);
}

}  // namespace morwick
