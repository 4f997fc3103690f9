// Memory the program has freed, handed back to the system; and memory a program about to end
// leaves to the system.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace morwick {

// Gives back what the allocator keeps of freed memory. The reading threads each take and free
// their own memory, which glibc's allocator keeps for each thread after the reading is over;
// elsewhere this does nothing.
void return_freed_memory();

// Keeps held until the process ends, never freed. It stays reachable, so that leak checkers
// do not count it.
void keep_until_process_end(std::shared_ptr<void> held);

// For a program that ends right after its work: the work's memory, hundreds of thousands of
// blocks after a run over a large folder, goes back to the system whole when the process ends,
// sooner than the blocks are freed one by one.
template <typename T>
void leave_to_process_end(T&& value) {
  keep_until_process_end(std::make_shared<std::decay_t<T>>(std::forward<T>(value)));
}

}  // namespace morwick
