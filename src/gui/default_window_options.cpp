#include "default_window_options.hpp"

#include <QDesktopServices>
#include <QSettings>
#include <QUrl>

namespace morwick::gui {

MainWindowOptions default_window_options() {
  MainWindowOptions options;
  options.results_directory = default_results_directory();
  options.chooser = std::make_shared<NativePathChooser>();
  options.start_run = &start_processing_run;
  // Explorer on Windows, the desktop's file manager elsewhere.
  options.open_folder = [](const QString& folder) { return QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
  // Per person: the registry on Windows, ~/.config/Morwick/morwick.conf on Linux.
  options.settings = std::make_shared<QSettings>(QStringLiteral("Morwick"), QStringLiteral("morwick"));
  return options;
}

}  // namespace morwick::gui
