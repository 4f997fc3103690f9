// The run's progress sink on Qt widgets: every operation is carried out on the GUI thread
// while the calling worker waits for it, so the worker never touches a window itself.
#pragma once

#include <functional>
#include <map>

#include <QPointer>
#include <QString>

#include "progress_window.hpp"
#include "run/progress_sink.hpp"

class QWidget;

namespace morwick::gui {

class QtProgressSink final : public ProgressSink {
 public:
  // Called on the GUI thread after each stage update of a window that still exists.
  using StageObserver = std::function<void(ProgressWindow& window)>;
  // Opens a folder in the system's file manager; called on the GUI thread.
  // Opens the folder; false when nothing could open it.
  using FolderOpener = std::function<bool(const QString& folder)>;

  // Windows and messages are owned by main_window; the sink may outlive it. The results
  // message offers to open the results folder with open_folder, when one is given.
  explicit QtProgressSink(QWidget& main_window, FolderOpener open_folder = {});

  ProgressWindowId show_progress_window() override;
  void update_progress(ProgressWindowId window, std::string_view text, int value) override;
  void close_progress_window(ProgressWindowId window) override;
  void show_warning(std::string_view title, std::string_view text) override;
  void show_error(std::string_view title, std::string_view text) override;
  void show_results(const RunSummary& summary) override;

  // GUI thread only. The open window of that id; null once it was closed.
  ProgressWindow* progress_window(ProgressWindowId window) const;

  // GUI thread only.
  void set_stage_observer(StageObserver observer) { stage_observer_ = std::move(observer); }
  // GUI thread only. Called when «Отмена» is pressed in a progress window.
  void set_cancel_action(std::function<void()> action) { cancel_action_ = std::move(action); }
  // GUI thread only. While quiet, the warning, error and results messages are not shown (the
  // person is leaving the program); the progress window still opens and closes.
  void set_quiet(bool quiet) { quiet_ = quiet; }

 private:
  QPointer<QWidget> main_window_;
  // Touched on the GUI thread only, like the windows themselves.
  std::map<ProgressWindowId, QPointer<ProgressWindow>> windows_;
  ProgressWindowId next_id_ = 1;
  StageObserver stage_observer_;
  std::function<void()> cancel_action_;
  FolderOpener open_folder_;
  bool quiet_ = false;
};

}  // namespace morwick::gui
