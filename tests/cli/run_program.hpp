// Runs a program to its end and collects what it printed.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace morwick::testing {

struct ProgramResult {
  int exit_code = -1;  // -1 when the program did not exit normally
  std::string standard_output;
  std::string standard_error;
};

// Runs program with arguments; extra_environment ("NAME=value") is added to this
// process's environment. Output is collected through files in scratch_directory, unless
// standard_output names a file to write it to instead (such as /dev/full).
ProgramResult run_program(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                          const std::filesystem::path& scratch_directory,
                          const std::vector<std::string>& extra_environment = {},
                          const std::filesystem::path& standard_output = {});

}  // namespace morwick::testing
