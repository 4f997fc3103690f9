// Options for a main window under test: a stand-in chooser and a run starter of the test's
// choice (by default none, so that a press of the start button starts nothing).
#pragma once

#include <memory>

#include "main_window.hpp"
#include "stand_in_chooser.hpp"

namespace morwick::gui::testing {

inline MainWindowOptions test_window_options(std::shared_ptr<StandInChooser> chooser = nullptr,
                                             RunStarter start_run = {}) {
  MainWindowOptions options;
  options.results_directory = "results-of-a-window-under-test";
  options.chooser = chooser ? std::move(chooser) : std::make_shared<StandInChooser>();
  options.start_run = std::move(start_run);
  return options;
}

}  // namespace morwick::gui::testing
