#include "default_window_options.hpp"

namespace morwick::gui {

MainWindowOptions default_window_options() {
  MainWindowOptions options;
  options.results_directory = default_results_directory();
  options.chooser = std::make_shared<NativePathChooser>();
  options.start_run = &start_processing_run;
  return options;
}

}  // namespace morwick::gui
