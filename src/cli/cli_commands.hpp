// The sub-commands of morwick-cli. Each takes the arguments after its own name and
// returns the process's exit code.
#pragma once

#include <string>
#include <vector>

namespace morwick::cli {

int run_scan_command(const std::vector<std::string>& arguments);
int run_list_command(const std::vector<std::string>& arguments);
int run_run_command(const std::vector<std::string>& arguments);

}  // namespace morwick::cli
