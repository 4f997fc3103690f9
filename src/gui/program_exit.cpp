#include "program_exit.hpp"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#ifdef _WIN32
#include <windows.h>
#endif

namespace morwick::gui {

void leave_without_cleanup(int exit_code) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
#ifdef _WIN32
  // _Exit while a worker thread runs hung some closes under Wine; TerminateProcess ends every
  // thread at once and never waits for them.
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(exit_code));
#endif
  std::_Exit(exit_code);
}

}  // namespace morwick::gui
