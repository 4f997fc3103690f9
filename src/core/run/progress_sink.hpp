// The window operations that a processing run needs. The run pushes its progress and
// messages into a sink; the desktop program and the command line each implement one.
// Every operation has completed when it returns; a message has completed when the person
// has dismissed it.
#pragma once

#include <cstdint>
#include <string_view>

#include "run/run_summary.hpp"

namespace morwick {

// Names one progress window of a sink; stays valid after the window was closed.
using ProgressWindowId = std::uint64_t;

class ProgressSink {
 public:
  virtual ~ProgressSink() = default;

  // Opens a new progress window ("Инициализация...", value 0).
  virtual ProgressWindowId show_progress_window() = 0;
  // Shows text and value (0..100); does nothing when the window no longer exists.
  virtual void update_progress(ProgressWindowId window, std::string_view text, int value) = 0;
  // Closes the window; does nothing when it is gone already.
  virtual void close_progress_window(ProgressWindowId window) = 0;
  virtual void show_warning(std::string_view title, std::string_view text) = 0;
  virtual void show_error(std::string_view title, std::string_view text) = 0;
  // The results message of a finished run.
  virtual void show_results(const RunSummary& summary) = 0;
};

}  // namespace morwick
