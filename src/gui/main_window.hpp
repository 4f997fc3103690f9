// The program's single main window: the two entry fields with their choosers, the start
// and help buttons, and the start of a processing run.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include <QMainWindow>

#include "path_chooser.hpp"
#include "processing_run.hpp"
#include "qt_progress_sink.hpp"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace morwick::gui {

// Prepares a run and, when ready, starts its worker; the shape of start_processing_run.
// Returns whether a worker started; a refused start has been shown through the sink.
using RunStarter = std::function<bool(const RunRequest& request, std::shared_ptr<ProgressSink> sink,
                                      std::function<void()> on_finished)>;

struct MainWindowOptions {
  std::filesystem::path results_directory;  // the "results" folder of every run
  std::shared_ptr<PathChooser> chooser;
  RunStarter start_run;
};

class MainWindow final : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(MainWindowOptions options);
  ~MainWindow() override;

  // True from a successful start until the worker has finished (its last message dismissed).
  bool run_in_progress() const { return run_in_progress_; }

  QtProgressSink& progress_sink() { return *sink_; }
  QLineEdit& xml_entry() const { return *xml_entry_; }
  QLineEdit& excel_entry() const { return *excel_entry_; }
  QPushButton& start_button() const { return *start_button_; }
  QPushButton& help_button() const { return *help_button_; }

 public slots:
  // The start button's handler: reads both fields and starts a run.
  void pars();
  void show_help();

 signals:
  void closed();
  void run_finished();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void _build_widgets();
  void _on_run_finished();

  MainWindowOptions options_;
  std::shared_ptr<QtProgressSink> sink_;
  bool run_in_progress_ = false;

  QFrame* main_frame_ = nullptr;
  QLineEdit* xml_entry_ = nullptr;
  QLineEdit* excel_entry_ = nullptr;
  QPushButton* start_button_ = nullptr;
  QPushButton* help_button_ = nullptr;
};

}  // namespace morwick::gui
