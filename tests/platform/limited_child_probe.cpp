// A helper program that misbehaves on request, for the tests of run_limited_child.
// Usage: limited_child_probe echo ARG...   writes each argument and a line feed to stdout
//        limited_child_probe exit N        exits with code N
//        limited_child_probe crash         dereferences a null pointer
//        limited_child_probe sleep         sleeps forever (spends no processor time)
//        limited_child_probe spin          spins forever on the processor
//        limited_child_probe allocate      touches ever more memory until refused
//        limited_child_probe flood         writes to stdout without end
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "echo") {
    for (int i = 2; i < argc; ++i) std::printf("%s\n", argv[i]);
    return 0;
  }
  if (mode == "exit" && argc > 2) return std::atoi(argv[2]);
  if (mode == "crash") {
    volatile int* nowhere = nullptr;
    return *nowhere;
  }
  if (mode == "sleep") {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  }
  if (mode == "spin") {
    volatile unsigned long long turns = 0;
    for (;;) turns = turns + 1;
  }
  if (mode == "allocate") {
    std::vector<char*> blocks;
    for (;;) {
      char* block = static_cast<char*>(std::malloc(16 << 20));
      if (block == nullptr) return 3;  // refused: the limit held
      std::memset(block, 1, 16 << 20);
      blocks.push_back(block);
    }
  }
  if (mode == "flood") {
    static const char block[65536] = {};
    for (;;) {
      if (std::fwrite(block, 1, sizeof block, stdout) != sizeof block) return 4;
    }
  }
  return 2;
}
