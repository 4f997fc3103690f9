// Progress of a run through its stages. Each stage is shown once with its own text and
// percentage; within a long stage further updates with the same text move the bar toward
// the next stage's percentage as items are done, throttled by time so that a run over
// many small files does not spend its time redrawing a window.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "run/run_observer.hpp"

namespace morwick {

// A stage of a run: its text, and the part of the progress bar it fills (from value up to
// next_value, in percent).
struct Stage {
  std::string_view text;
  int value = 0;
  int next_value = 0;
};

class StageProgress {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // About ten updates a second at most within one stage.
  static constexpr std::chrono::milliseconds kMinimumInterval{100};

  explicit StageProgress(RunObserver& observer, Clock clock = &std::chrono::steady_clock::now);

  // Shows the stage (always sent); later advance() calls move from value toward next_value.
  void show_stage(std::string_view text, int value, int next_value);
  void show_stage(const Stage& stage) { show_stage(stage.text, stage.value, stage.next_value); }

  // done of total items of the current stage are finished. The first call of a stage is
  // always sent; later ones only when the value changed and kMinimumInterval has passed.
  void advance(std::size_t done, std::size_t total);

 private:
  RunObserver& observer_;
  Clock clock_;
  std::string text_;
  int stage_value_ = 0;
  int next_value_ = 0;
  int last_value_ = 0;
  bool advanced_ = false;
  std::chrono::steady_clock::time_point last_sent_{};
};

}  // namespace morwick
