// The program's single main window: the two entry fields with their choosers, the start
// and help buttons, and the start of a processing run.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>

#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QString>

#include "path_chooser.hpp"
#include "qt_progress_sink.hpp"
#include "run/processing_run.hpp"

class QBoxLayout;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QSettings;

namespace morwick::gui {

// Prepares a run and, when ready, starts its worker; the shape of start_processing_run.
// Returns whether a worker started; a refused start has been shown through the sink.
using RunStarter = std::function<bool(const RunRequest& request, std::shared_ptr<ProgressSink> sink,
                                      std::function<void()> on_finished)>;

struct MainWindowOptions {
  std::filesystem::path results_directory;  // the "results" folder, until the person chooses another
  std::shared_ptr<PathChooser> chooser;
  RunStarter start_run;
  QtProgressSink::FolderOpener open_folder;  // opens the results folder; none: no such button
  // Where the last input folder, list and results folder are kept; none: nothing is remembered.
  std::shared_ptr<QSettings> settings;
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
  QLabel& info_label() const { return *info_label_; }
  QPushButton& change_results_button() const { return *change_results_button_; }
  // Where the next run writes.
  const std::filesystem::path& results_directory() const { return results_directory_; }

 public slots:
  // The start button's handler: reads both fields and starts a run.
  void pars();
  void show_help();
  // Asks the run going on, if any, to stop before its next file or copy.
  void cancel_run();
  // Opens a folder chooser for the results folder; the line under the fields then names it.
  void choose_results_directory();

 signals:
  void closed();
  void run_finished();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void _build_widgets();
  void _build_results_row(QBoxLayout& layout);
  void _on_run_finished();
  // Whether the results folder exists or could be made; if not, offers to choose another.
  bool _results_directory_ready();
  void _set_results_directory(const std::filesystem::path& directory);
  void _restore_paths();
  void _remember_paths() const;
  QString _remembered(const char* key) const;

  MainWindowOptions options_;
  std::shared_ptr<QtProgressSink> sink_;
  bool run_in_progress_ = false;
  std::filesystem::path results_directory_;
  std::shared_ptr<std::atomic<bool>> cancel_flag_;  // of the run going on
  bool close_after_run_ = false;                    // the person chose to stop the run and leave
  QPointer<QMessageBox> stop_question_;             // while the question to stop the run is open

  QFrame* main_frame_ = nullptr;
  QLineEdit* xml_entry_ = nullptr;
  QLineEdit* excel_entry_ = nullptr;
  QPushButton* start_button_ = nullptr;
  QPushButton* help_button_ = nullptr;
  QLabel* info_label_ = nullptr;
  QPushButton* change_results_button_ = nullptr;
};

}  // namespace morwick::gui
