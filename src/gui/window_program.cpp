#include "window_program.hpp"

#include <QApplication>

#include "program_exit.hpp"

namespace morwick::gui {

int run_window_program(MainWindowOptions options, const std::function<void(MainWindow&)>& on_shown) {
  MainWindow window(std::move(options));
  // The progress window may still be open when the main window closes: end the loop anyway.
  QObject::connect(&window, &MainWindow::closed, qApp, &QCoreApplication::quit);
  window.show();
  if (on_shown) on_shown(window);

  const int exit_code = QApplication::exec();
  // A worker may still run, or wait for the stopped GUI thread: leave without tearing down
  // what it could touch. Without a run, the usual orderly exit.
  if (window.run_in_progress()) leave_without_cleanup(exit_code);
  return exit_code;
}

}  // namespace morwick::gui
