// Ctrl+C during `morwick-cli run`: the first press asks the run to stop before its next file
// or copy (it then writes its report and results); a second press ends the program at once.
#pragma once

#include <atomic>
#include <memory>

namespace morwick::cli {

// Exit code of a run stopped by Ctrl+C, as shells report a program ended by SIGINT.
inline constexpr int kExitInterrupted = 130;

// Handles SIGINT (the console's Ctrl+C and Ctrl+Break on Windows) while it exists, by setting
// flag; the earlier handling comes back when it goes. One at a time.
class InterruptHandler {
 public:
  explicit InterruptHandler(std::shared_ptr<std::atomic<bool>> flag);
  ~InterruptHandler();
  InterruptHandler(const InterruptHandler&) = delete;
  InterruptHandler& operator=(const InterruptHandler&) = delete;

 private:
  std::shared_ptr<std::atomic<bool>> flag_;
};

}  // namespace morwick::cli
