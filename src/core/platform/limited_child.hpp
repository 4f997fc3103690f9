// Runs a helper program in a child process held to limits on memory and time, and collects
// what it wrote to its standard output. Outside input that a library we do not trust must
// read (a .xls list) is read there, so that a fault of the library ends the child, not us.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace morwick {

struct ChildLimits {
  // Address space (Linux) or committed memory (Windows) of the child. Not applied in a
  // sanitizer build, whose shadow memory alone reserves terabytes of address space.
  std::uint64_t memory_bytes = std::uint64_t{1} << 30;
  // Processor time of the child.
  std::chrono::seconds processor_time{60};
  // Time the parent waits before it kills the child (one that sleeps or waits spends no
  // processor time).
  std::chrono::milliseconds wall_time{120000};
  // Bytes the child may write to its standard output; past them it is ended.
  std::uint64_t output_bytes = std::uint64_t{1} << 30;
};

struct ChildResult {
  enum class End { exited, crashed, timed_out };
  End end = End::crashed;
  // The exit code when the child exited (on Windows also the status of a crash).
  int exit_code = -1;
  // Everything the child wrote to its standard output, up to the limit.
  std::string output;
};

// Runs program with arguments (each passed as one argument, no shell in between), standard
// input empty, standard output collected, standard error shared with this process on Linux
// and none on Windows, and waits for its end or kills it when the wall time is over.
// Throws std::system_error when the child cannot be started (the program is missing).
ChildResult run_limited_child(const std::filesystem::path& program, const std::vector<std::filesystem::path>& arguments,
                              const ChildLimits& limits);

#ifdef _WIN32
// One argument of a Windows command line, quoted so that the C runtime's parser reads it back
// unchanged (the backslashes before a quote doubled).
std::wstring quoted_argument(const std::wstring& argument);
#endif

}  // namespace morwick
