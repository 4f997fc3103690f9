#include <cstdio>

#include "cli_commands.hpp"

namespace morwick::cli {

int run_run_command(const std::vector<std::string>&) {
  std::fputs("morwick-cli run: not built yet\n", stderr);
  return 2;
}

}  // namespace morwick::cli
