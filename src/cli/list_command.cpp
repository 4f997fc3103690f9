#include <cstdio>

#include "cli_commands.hpp"

namespace morwick::cli {

int run_list_command(const std::vector<std::string>&) {
  std::fputs("morwick-cli list: not built yet\n", stderr);
  return 2;
}

}  // namespace morwick::cli
