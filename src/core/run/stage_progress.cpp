/*
 * Turns counts of finished items into percentages within the current stage's span and hands them
 * to the observer, using the last sent value and time to decide which updates to drop.
 */
#include "run/stage_progress.hpp"

#include <algorithm>

namespace morwick {

StageProgress::StageProgress(RunObserver& observer, Clock clock) : observer_(observer), clock_(std::move(clock)) {}

void StageProgress::show_stage(std::string_view text, int value, int next_value) {
  text_ = text;
  stage_value_ = value;
  next_value_ = std::max(value, next_value);
  last_value_ = value;
  advanced_ = false;
  observer_.progress(text_, value);
  last_sent_ = clock_();
}

void StageProgress::advance(std::size_t done, std::size_t total) {
  if (total == 0 || text_.empty()) return;
  const double share = static_cast<double>(std::min(done, total)) / static_cast<double>(total);
  // A stage from 10 to 40 with 5 of 20 items done gives 10 + int(0.25 * 30) = 17.
  const int value = stage_value_ + static_cast<int>(share * (next_value_ - stage_value_));
  const auto now = clock_();
  if (advanced_ && (value == last_value_ || now - last_sent_ < kMinimumInterval)) return;
  advanced_ = true;
  last_value_ = value;
  last_sent_ = now;
  observer_.progress(text_, value);
}

}  // namespace morwick
