// run_program for POSIX systems: posix_spawn with the argument vector, both output streams
// read through pipes as they fill (a full pipe would stall the child otherwise).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <stdexcept>

#include "support/run_program.hpp"

// POSIX leaves the declaration of this variable to the program that uses it.
extern char** environ;

namespace morwick::testing {
namespace {

// The two ends of a pipe, closed when they go out of scope.
struct Pipe {
  // -1 marks an end that is not open, so closing the same end early and again in the destructor
  // does no harm.
  std::array<int, 2> ends{-1, -1};
  Pipe() {
    // With O_CLOEXEC these descriptors vanish when the child starts its program. Only the copies
    // that dup2 makes at 1 and 2 stay open there.
    if (::pipe2(ends.data(), O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  }
  ~Pipe() {
    close_end(0);
    close_end(1);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  void close_end(int which) {
    if (ends[which] >= 0) ::close(ends[which]);
    ends[which] = -1;
  }
};

// Builds the array form that argv and envp need. The pointers lead into the strings' own buffers,
// so texts must outlive the result and must not change while it is in use.
std::vector<char*> null_terminated(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Reads both pipes until the child has closed them; after each read, calls on_read (if any).
void collect(int out, int err, ProgramResult& result, const std::function<void(const ProgramResult&)>& on_read) {
  std::array<pollfd, 2> streams{pollfd{out, POLLIN, 0}, pollfd{err, POLLIN, 0}};
  std::array<std::string*, 2> sinks{&result.standard_output, &result.standard_error};
  char buffer[65536];
  while (streams[0].fd >= 0 || streams[1].fd >= 0) {
    // Waits without a time limit, so a silent child holds the caller here until it writes or
    // closes a stream.
    if (::poll(streams.data(), streams.size(), -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
    }
    for (std::size_t i = 0; i < streams.size(); ++i) {
      // Any event leads to a read, not just POLLIN: a closed pipe may report only POLLHUP, and the
      // read that returns 0 is what retires the stream.
      if (streams[i].fd < 0 || streams[i].revents == 0) continue;
      const ssize_t got = ::read(streams[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
        // The callback gets all the text so far, not the last piece, so a phrase split over two
        // reads can still be found.
        if (on_read) on_read(result);
      } else if (got == 0 || errno != EINTR) {
        streams[i].fd = -1;  // end of stream (or a broken one): poll ignores it from now on
      }
    }
  }
}

}  // namespace

// Does the work for both public functions: spawns the child, drains its pipes, then waits for its
// status. A non-empty watch is called on this thread after each successful read, while the child
// has not yet been waited for, so its pid still names it.
ProgramResult run_watched_program(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                  const std::vector<std::string>& extra_environment,
                                  const std::filesystem::path& standard_output,
                                  const std::function<void(pid_t child, const ProgramResult& so_far)>& watch) {
  std::vector<std::string> argument_texts{program.string()};
  argument_texts.insert(argument_texts.end(), arguments.begin(), arguments.end());
  std::vector<std::string> environment_texts(extra_environment);
  // The extra variables are already in the list, so a lookup that takes the first match finds them
  // before the inherited ones.
  for (char** variable = environ; *variable != nullptr; ++variable) environment_texts.emplace_back(*variable);
  std::vector<char*> argv = null_terminated(argument_texts);
  std::vector<char*> envp = null_terminated(environment_texts);

  Pipe out;
  Pipe err;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (standard_output.empty()) {
    posix_spawn_file_actions_adddup2(&actions, out.ends[1], 1);
  } else {
    // There is no O_CREAT, so the file must already exist. The output pipe then gets no writer in
    // the child, and once the parent closes its own end the first read reports the end of the
    // stream.
    posix_spawn_file_actions_addopen(&actions, 1, standard_output.c_str(), O_WRONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&actions, err.ends[1], 2);
  pid_t child = 0;
  const int spawn_error = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawn_error != 0) {
    throw std::runtime_error("cannot start " + program.string() + ": " + std::strerror(spawn_error));
  }
  // Only the child writes now: the pipes end when it exits.
  out.close_end(1);
  err.close_end(1);

  ProgramResult result;
  std::function<void(const ProgramResult&)> on_read;
  if (watch) on_read = [&](const ProgramResult& so_far) { watch(child, so_far); };
  collect(out.ends[0], err.ends[0], result, on_read);
  int status = 0;
  // A signal to this process can interrupt the wait, which is then simply repeated.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal has no exit code and gives -1.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

ProgramResult run_program(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                          const std::vector<std::string>& extra_environment,
                          const std::filesystem::path& standard_output) {
  return run_watched_program(program, arguments, extra_environment, standard_output, {});
}

ProgramResult run_program_interrupted(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                      std::string_view error_text) {
  // Later reads still find error_text in the collected text, so this flag is what limits the
  // signal to one.
  bool sent = false;
  return run_watched_program(program, arguments, {}, {}, [&](pid_t child, const ProgramResult& so_far) {
    if (sent || so_far.standard_error.find(error_text) == std::string::npos) return;
    sent = true;
    ::kill(child, SIGINT);
  });
}

}  // namespace morwick::testing
