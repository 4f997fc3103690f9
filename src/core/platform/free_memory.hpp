// Memory the program has freed, handed back to the system.
#pragma once

namespace morwick {

// Gives back what the allocator keeps of freed memory. The reading threads each take and free
// their own memory, which glibc's allocator keeps for each thread after the reading is over;
// elsewhere this does nothing.
void return_freed_memory();

}  // namespace morwick
