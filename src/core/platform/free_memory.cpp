#include "platform/free_memory.hpp"

#include <cstdlib>  // defines __GLIBC__ where it is the C library
#include <mutex>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace morwick {

void return_freed_memory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

void keep_until_process_end(std::shared_ptr<void> held) {
  static std::mutex mutex;
  // Never destroyed: what it holds is not freed at exit either.
  static auto* const kept = new std::vector<std::shared_ptr<void>>;
  const std::lock_guard lock(mutex);
  kept->push_back(std::move(held));
}

}  // namespace morwick
