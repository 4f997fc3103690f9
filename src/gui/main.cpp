// morwick: the desktop program. One main window; closing it ends the program, also mid-run.
#include <QApplication>

#include "default_window_options.hpp"
#include "window_program.hpp"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  return morwick::gui::run_window_program(morwick::gui::default_window_options());
}
