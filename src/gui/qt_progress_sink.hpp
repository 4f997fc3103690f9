// The run's progress sink on Qt widgets: every operation is carried out on the GUI thread
// while the calling worker waits for it, so the worker never touches a window itself.
#pragma once

#include <functional>
#include <map>

#include <QPointer>

#include "progress_sink.hpp"
#include "progress_window.hpp"

class QWidget;

namespace morwick::gui {

class QtProgressSink final : public ProgressSink {
 public:
  // Called on the GUI thread after each stage update of a window that still exists.
  using StageObserver = std::function<void(ProgressWindow& window)>;

  // Windows and messages are owned by main_window; the sink may outlive it.
  explicit QtProgressSink(QWidget& main_window);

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

 private:
  QPointer<QWidget> main_window_;
  // Touched on the GUI thread only, like the windows themselves.
  std::map<ProgressWindowId, QPointer<ProgressWindow>> windows_;
  ProgressWindowId next_id_ = 1;
  StageObserver stage_observer_;
};

}  // namespace morwick::gui
