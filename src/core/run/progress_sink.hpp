// A front end shaped like the window: a progress window, and a message for the outcome.
// ProgressSinkObserver shows a run's progress in it and show_run_outcome the outcome; the
// desktop program and the command line each implement one. Every operation has completed
// when it returns; a message has completed when the person has dismissed it.
#pragma once

#include <cstdint>
#include <string_view>

#include <optional>

#include "run/run_observer.hpp"
#include "run/run_outcome.hpp"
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

// A run's progress in a sink's progress window: opened when the run begins (or already open,
// window), closed when its work is done.
class ProgressSinkObserver : public RunObserver {
 public:
  explicit ProgressSinkObserver(ProgressSink& sink, std::optional<ProgressWindowId> window = std::nullopt)
      : sink_(sink), window_(window) {}

  void run_began() override { window_ = sink_.show_progress_window(); }
  void progress(std::string_view stage_text, int percent) override {
    if (window_) sink_.update_progress(*window_, stage_text, percent);
  }
  void run_ended() override {
    if (window_) sink_.close_progress_window(*window_);
  }

 private:
  ProgressSink& sink_;
  std::optional<ProgressWindowId> window_;
};

// The outcome in the sink's message: an error («Ошибка») for a refused or failed run, a
// warning («Предупреждение»), or the results message.
void show_run_outcome(const RunOutcome& outcome, ProgressSink& sink);

}  // namespace morwick
