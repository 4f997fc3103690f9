// Binds an entry field to its chooser: a press of the left mouse button in the field opens
// the chooser, and dropping a folder or a file of the right kind fills the field as a
// choice would. The field stays an ordinary editable field otherwise.
#pragma once

#include <functional>

#include <QObject>
#include <QString>

class QDropEvent;
class QLineEdit;
class QMimeData;

namespace morwick::gui {

enum class ChosenPathKind { directory, file };

class EntryChooserBinding final : public QObject {
  Q_OBJECT

 public:
  using Chooser = std::function<QString()>;

  // Installs itself on entry and is owned by it.
  EntryChooserBinding(QLineEdit& entry, ChosenPathKind kind, Chooser chooser);

  // Puts path into the field in place of its whole text, with the platform's separators.
  static void fill_entry(QLineEdit& entry, const QString& path);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The dropped local path when it is of this field's kind, otherwise empty.
  QString _dropped_path(const QMimeData* mime) const;

  QLineEdit& entry_;
  ChosenPathKind kind_;
  Chooser chooser_;
};

}  // namespace morwick::gui
