// What the program's main window runs with: the results folder beside the program, the
// platform's choosers and file manager, the person's settings and the core's processing run.
#pragma once

#include "main_window.hpp"

namespace morwick::gui {

MainWindowOptions default_window_options();

}  // namespace morwick::gui
