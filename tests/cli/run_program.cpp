/*
 * Starts a program as a child process, waits for it to end and returns its exit code and what it
 * wrote. The argument and environment arrays are built first, then the child points its standard
 * streams at files and becomes the program. The parent reads those files after the wait, so a
 * large output cannot block the child as a full pipe would.
 */
#include "run_program.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "support/temp_dir.hpp"

extern char** environ;

namespace morwick::testing {

ProgramResult run_program(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                          const std::filesystem::path& scratch_directory,
                          const std::vector<std::string>& extra_environment,
                          const std::filesystem::path& standard_output) {
  const std::filesystem::path out_path =
      standard_output.empty() ? scratch_directory / "program.stdout" : standard_output;
  // The names are fixed, so two runs at the same time need different scratch directories.
  const std::filesystem::path err_path = scratch_directory / "program.stderr";

  // Everything the child needs is prepared before fork.
  std::vector<std::string> argument_texts{program.string()};
  argument_texts.insert(argument_texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers lead into argument_texts, which must not change from here until execve.
  for (std::string& text : argument_texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  // The extra variables come before the inherited ones, so a lookup from the front finds the extra
  // value when a name occurs twice.
  std::vector<std::string> environment_texts(extra_environment);
  for (char** variable = environ; *variable != nullptr; ++variable) environment_texts.emplace_back(*variable);
  std::vector<char*> envp;
  for (std::string& text : environment_texts) envp.push_back(text.data());
  envp.push_back(nullptr);

  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    // A file named by the caller is opened without O_CREAT, so it must exist already; if it does
    // not, the child ends with 127.
    const int out = standard_output.empty() ? ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)
                                            : ::open(out_path.c_str(), O_WRONLY);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int nothing = ::open("/dev/null", O_RDONLY);
    if (out < 0 || err < 0 || nothing < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 || ::dup2(nothing, 0) < 0) {
      ::_exit(127);
    }
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ProgramResult result;
  // A child ended by a signal has no exit status and gives -1.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.standard_error = read_file(err_path);
  std::filesystem::remove(err_path);
  // Output sent to a caller's file is neither read back nor removed, and standard_output stays
  // empty.
  if (standard_output.empty()) {
    result.standard_output = read_file(out_path);
    std::filesystem::remove(out_path);
  }
  return result;
}

}  // namespace morwick::testing
