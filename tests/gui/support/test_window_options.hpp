// Options for a main window under test: a stand-in chooser and a run starter of the test's
// choice (by default none, so that a press of the start button starts nothing).
#pragma once

#include <memory>

#include <QTemporaryDir>

#include "main_window.hpp"
#include "platform/utf8_path.hpp"
#include "stand_in_chooser.hpp"

namespace morwick::gui::testing {

inline MainWindowOptions test_window_options(std::shared_ptr<StandInChooser> chooser = nullptr,
                                             RunStarter start_run = {}) {
  MainWindowOptions options;
  // In a folder of the test program's own: a press of the start button makes it.
  static const QTemporaryDir scratch;
  options.results_directory = morwick::path_from_utf8(scratch.filePath("results-of-a-window-under-test").toStdString());
  options.chooser = chooser ? std::move(chooser) : std::make_shared<StandInChooser>();
  options.start_run = std::move(start_run);
  return options;
}

}  // namespace morwick::gui::testing
