#include "program_exit.hpp"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace morwick::gui {

void leave_without_cleanup(int exit_code) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  std::_Exit(exit_code);
}

}  // namespace morwick::gui
