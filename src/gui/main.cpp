// morwick: the desktop program. One main window; closing it during a run asks first.
#include <QApplication>

#include "default_window_options.hpp"
#include "platform/local_time_zone.hpp"
#include "qt_translations.hpp"
#include "window_program.hpp"

int main(int argc, char** argv) {
  morwick::settle_local_time_zone();
  QApplication application(argc, argv);
  morwick::gui::install_russian_qt_texts(application);
  return morwick::gui::run_window_program(morwick::gui::default_window_options());
}
