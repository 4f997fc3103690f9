/*
 * Runs a job in a forked child that gives up root, and brings its text back through a pipe. The
 * exit code tells a child that could not drop its rights from one that ran the job. A tree made by
 * root must be handed over before the job if the child is to change permissions in it.
 */
#include "support/unprivileged.hpp"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <exception>
#include <system_error>

namespace morwick::testing {

#ifdef _WIN32

// Windows has no permission bits to take away and no fork: the callers skip.
std::optional<std::string> run_unprivileged(const std::function<std::string()>&) { return std::nullopt; }

void hand_over_to_unprivileged_user(const std::filesystem::path&) {}

#else

namespace {

// Kept apart from 0, which the child also uses when the job threw, since that failure travels as
// text.
constexpr int kCannotDropPrivileges = 3;

// A write may take only part of the text, so the loop goes on from the first unwritten byte.
void write_all(int fd, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n <= 0) return;
    written += static_cast<std::size_t>(n);
  }
}

}  // namespace

std::optional<std::string> run_unprivileged(const std::function<std::string()>& job) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    ::close(pipe_fds[0]);
    // The group goes first: after setuid the process is no longer root and could not change it.
    // Without root at the start there is nothing to drop.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(kCannotDropPrivileges);
    std::string result;
    try {
      result = job();
    } catch (const std::exception& failure) {
      result = std::string("ERROR: ") + failure.what();
    }
    write_all(pipe_fds[1], result);
    ::close(pipe_fds[1]);
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string output;
  char buffer[4096];
  // Reading comes before waitpid, because a child with more text than the pipe holds would block
  // in write and never exit.
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
    output.append(buffer, static_cast<std::size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotDropPrivileges) return std::nullopt;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "ERROR: the child process ended abnormally";
  return output;
}

void hand_over_to_unprivileged_user(const std::filesystem::path& root) {
  if (::geteuid() != 0) return;
  // lchown changes a symbolic link itself, not the file it points to, which may lie outside the
  // tree.
  const auto hand_over = [](const std::filesystem::path& path) {
    if (::lchown(path.c_str(), 65534, 65534) != 0) {
      throw std::filesystem::filesystem_error("cannot change owner", path,
                                              std::error_code(errno, std::generic_category()));
    }
  };
  hand_over(root);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) hand_over(entry.path());
}

#endif

}  // namespace morwick::testing
