// The desktop program's life: one main window, an event loop until it closes, and an exit
// that does not wait for a run still going on.
#pragma once

#include <functional>

#include "main_window.hpp"

namespace morwick::gui {

// Shows a main window built from options, calls on_shown (if any) once it is shown, and
// runs the event loop until the window closes; returns the exit code. Needs a QApplication.
int run_window_program(MainWindowOptions options, const std::function<void(MainWindow&)>& on_shown = {});

}  // namespace morwick::gui
