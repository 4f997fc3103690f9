#include "gui_thread.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace morwick::gui {

void run_on_gui_thread(const std::function<void()>& task) {
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr) return;
  if (QThread::currentThread() == application->thread()) {
    task();
    return;
  }
  // The caller blocks until the GUI thread has run the task. Once the event loop has
  // stopped for good the call never returns; the program then leaves without joining it.
  QMetaObject::invokeMethod(
      application, [&task] { task(); }, Qt::BlockingQueuedConnection);
}

void post_to_gui_thread(std::function<void()> task) {
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr) return;
  QMetaObject::invokeMethod(application, std::move(task), Qt::QueuedConnection);
}

}  // namespace morwick::gui
