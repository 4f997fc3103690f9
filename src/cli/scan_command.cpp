#include <cstdio>

#include "cli_commands.hpp"

namespace morwick::cli {

int run_scan_command(const std::vector<std::string>&) {
  std::fputs("morwick-cli scan: not built yet\n", stderr);
  return 2;
}

}  // namespace morwick::cli
