/*
 * Watches one line edit's events and turns a left press or a drop of one fitting path into new
 * text for it. Both routes end in fill_entry, so the text takes the same form either way. Events
 * answered with false go on to the field, which keeps its ordinary editing.
 */
#include "entry_chooser_binding.hpp"

#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

namespace morwick::gui {

EntryChooserBinding::EntryChooserBinding(QLineEdit& entry, ChosenPathKind kind, Chooser chooser)
    : QObject(&entry), entry_(entry), kind_(kind), chooser_(std::move(chooser)) {
  entry_.setAcceptDrops(true);
  entry_.installEventFilter(this);
}

void EntryChooserBinding::fill_entry(QLineEdit& entry, const QString& path) {
  // Without the clear, insert would add path at the cursor instead of replacing the old text.
  entry.clear();
  entry.insert(QDir::toNativeSeparators(path));
}

bool EntryChooserBinding::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &entry_) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
      const QString chosen = chooser_();
      if (!chosen.isEmpty()) fill_entry(entry_, chosen);
      // The field still gets the press afterwards (focus, cursor), as on any other press.
      return false;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // QDragEnterEvent derives from QDragMoveEvent, so this one cast serves both event types.
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (_dropped_path(drag->mimeData()).isEmpty()) return false;  // plain text drops stay the field's own
      drag->acceptProposedAction();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const QString path = _dropped_path(drop->mimeData());
      if (path.isEmpty()) return false;
      fill_entry(entry_, path);
      drop->acceptProposedAction();
      return true;
    }
    default:
      return false;
  }
}

QString EntryChooserBinding::_dropped_path(const QMimeData* mime) const {
  if (mime == nullptr || !mime->hasUrls()) return {};
  const QList<QUrl> urls = mime->urls();
  // Two folders dropped together, or a web link, give an empty path and leave the event to the
  // field.
  if (urls.size() != 1 || !urls.front().isLocalFile()) return {};
  const QString path = QDir::cleanPath(urls.front().toLocalFile());  // a folder URL may end in "/"
  const QFileInfo info(path);
  // isDir() is also false for a missing path, so the file branch needs exists() as well.
  const bool fits = kind_ == ChosenPathKind::directory ? info.isDir() : (info.exists() && !info.isDir());
  return fits ? path : QString();
}

}  // namespace morwick::gui
