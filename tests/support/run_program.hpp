// Runs a program to its end and collects what it printed: the one way the tests start a
// child process (morwick-cli, python3). Arguments go to the program as they are, with no
// shell in between, so no quoting can go wrong.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace morwick::testing {

struct ProgramResult {
  int exit_code = -1;  // -1 when the program did not exit normally (or could not start)
  std::string standard_output;
  std::string standard_error;
};

// Runs program with arguments, standard input empty. extra_environment ("NAME=value")
// comes before this process's environment, so it wins over a variable of the same name.
// standard_output, when given, names a file the child writes its output to instead (such as
// /dev/full); standard_output of the result then stays empty.
// Throws std::runtime_error when the process cannot be created.
ProgramResult run_program(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                          const std::vector<std::string>& extra_environment = {},
                          const std::filesystem::path& standard_output = {});

#ifndef _WIN32
// As run_program, but sends the program SIGINT (once) as soon as its standard error holds
// error_text, as a person pressing Ctrl+C on seeing it would.
ProgramResult run_program_interrupted(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                      std::string_view error_text);
#endif

}  // namespace morwick::testing
