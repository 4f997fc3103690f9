// morwick-window-driver: the desktop program's window, driven by itself, for the README's
// screenshots and for the check that closing the window during a run stops it, then ends.
// It links the same window library as `morwick`; only the driving is added.
#include <cstdio>

#include <QApplication>

#include "default_window_options.hpp"
#include "platform/utf8_path.hpp"
#include "qt_translations.hpp"
#include "scripted_session.hpp"
#include "window_program.hpp"

int main(int argc, char** argv) {
  QApplication application(argc, argv);

  QString usage_error;
  const std::optional<morwick::gui::ScriptedSession> session =
      morwick::gui::parse_scripted_session(QCoreApplication::arguments(), usage_error);
  if (!session) {
    std::fprintf(stderr, "%s\n", qPrintable(usage_error));
    return 2;
  }

  morwick::gui::install_russian_qt_texts(application);
  morwick::gui::MainWindowOptions options = morwick::gui::default_window_options();
  options.results_directory = morwick::path_from_utf8(session->results_directory.toStdString());
  // The person's remembered paths would fill the fields and move the results elsewhere.
  options.settings = nullptr;
  return morwick::gui::run_window_program(std::move(options), [&](morwick::gui::MainWindow& window) {
    morwick::gui::start_scripted_session(*session, window);
  });
}
