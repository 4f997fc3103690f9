// Drives the main window through a run by itself and saves a picture at each window a
// person meets: the main window, the help message, the progress window, the results message.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include "scripted_session.hpp"

class QMessageBox;
class QWidget;

namespace morwick::gui {

class ScreenshotTour final : public QObject {
  Q_OBJECT

 public:
  ScreenshotTour(const ScriptedSession& session, MainWindow& window);

  void begin();

 private:
  void _shoot_main_window();
  // Runs over the session's folder, taking the progress window and the results message.
  bool _run_with_pictures();
  void _finish();
  // Waits for the next message box titled title, saves its picture and dismisses it.
  void _answer_message_with_picture(const QString& title, const QString& picture_name);
  bool _save(const QList<QWidget*>& windows, const QString& picture_name);
  void _fail(const QString& reason);

  ScriptedSession session_;
  MainWindow& window_;
  QStringList saved_;
  bool progress_taken_ = false;
};

// Lets the window system draw what changed.
void settle_for(int milliseconds);

}  // namespace morwick::gui
