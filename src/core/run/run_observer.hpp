// What a run tells while it works: that it began, each stage's text and how far the run has
// come (0..100), and that its work is done. It knows stages and counts, not windows: each
// front end shows them its own way.
#pragma once

#include <string_view>

namespace morwick {

class RunObserver {
 public:
  virtual ~RunObserver() = default;

  // The start was accepted and the work begins.
  virtual void run_began() = 0;
  // The stage reached (its text) and the share of the whole run done, in percent.
  virtual void progress(std::string_view stage_text, int percent) = 0;
  // The work is done (the report written, when there is one); the outcome follows.
  virtual void run_ended() = 0;
};

}  // namespace morwick
