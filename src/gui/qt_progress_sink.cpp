#include "qt_progress_sink.hpp"

#include <vector>

#include <QCoreApplication>
#include <QMessageBox>
#include <QString>
#include <QWidget>

#include "gui_thread.hpp"
#include "message_box.hpp"
#include "run/results_message.hpp"
#include "window_texts.hpp"

namespace morwick::gui {
namespace {

QString from_utf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

QtProgressSink::QtProgressSink(QWidget& main_window, FolderOpener open_folder)
    : main_window_(&main_window), open_folder_(std::move(open_folder)) {}

ProgressWindowId QtProgressSink::show_progress_window() {
  ProgressWindowId id = 0;
  run_on_gui_thread([&] {
    id = next_id_++;
    // Without a main window there is nothing to stand over: the id simply names no window.
    if (main_window_ == nullptr) return;
    auto* progress = new ProgressWindow(*main_window_);
    windows_[id] = progress;
    QObject::connect(progress, &ProgressWindow::cancel_requested, progress, [this] {
      if (cancel_action_) cancel_action_();
    });
  });
  return id;
}

void QtProgressSink::update_progress(ProgressWindowId window, std::string_view text, int value) {
  run_on_gui_thread([&] {
    ProgressWindow* progress = progress_window(window);
    if (progress == nullptr) return;
    progress->show_stage(from_utf8(text), value);
    // A copy, since an observer may replace itself while it runs.
    if (const StageObserver observer = stage_observer_) observer(*progress);
    // Draws the new stage now, also when the worker's next step is a long one.
    QCoreApplication::processEvents();
  });
}

void QtProgressSink::close_progress_window(ProgressWindowId window) {
  run_on_gui_thread([&] {
    const auto found = windows_.find(window);
    if (found == windows_.end()) return;
    if (found->second != nullptr) found->second->close();
    windows_.erase(found);
  });
}

void QtProgressSink::show_warning(std::string_view title, std::string_view text) {
  run_on_gui_thread([&] {
    if (!quiet_) show_message(main_window_, QMessageBox::Warning, from_utf8(title), from_utf8(text));
  });
}

void QtProgressSink::show_error(std::string_view title, std::string_view text) {
  run_on_gui_thread([&] {
    if (!quiet_) show_message(main_window_, QMessageBox::Critical, from_utf8(title), from_utf8(text));
  });
}

void QtProgressSink::show_results(const RunSummary& summary) {
  const std::string text = compose_results_text(summary);
  run_on_gui_thread([&] {
    if (quiet_) return;
    const QString folder = from_utf8(summary.results_directory);
    std::vector<MessageAction> actions;
    if (open_folder_ && !folder.isEmpty()) {
      actions.push_back({QString::fromUtf8(kOpenResultsButtonText), [this, folder] {
                           if (!open_folder_(folder)) {
                             show_message(main_window_, QMessageBox::Warning, QString::fromUtf8(kResultsTitle),
                                          QString::fromUtf8(kFolderNotOpenedText) + folder);
                           }
                         }});
    }
    // A run that could not write everything, or whose list gave nothing, is not shown as a plain success.
    const QMessageBox::Icon icon =
        results_verdict(summary) == ResultsVerdict::success ? QMessageBox::Information : QMessageBox::Warning;
    show_message(main_window_, icon, QString::fromUtf8(kResultsTitle), from_utf8(text), actions);
  });
}

ProgressWindow* QtProgressSink::progress_window(ProgressWindowId window) const {
  const auto found = windows_.find(window);
  if (found == windows_.end()) return nullptr;
  ProgressWindow* progress = found->second.data();
  // A window the person closed is gone already, though its deletion may still be queued.
  return progress != nullptr && progress->isVisible() ? progress : nullptr;
}

}  // namespace morwick::gui
