#include "chooser_start.hpp"

#include <QDir>
#include <QFileInfo>

namespace morwick::gui {
namespace {

QString start_from(const QString& text, ChosenPathKind kind) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return {};
  QString path = QDir::cleanPath(QDir::fromNativeSeparators(trimmed));
  if (kind == ChosenPathKind::file && QFileInfo(path).isFile()) return path;
  for (;;) {
    if (QFileInfo(path).isDir()) return path;
    const QString parent = QFileInfo(path).path();
    // A relative path ends at "."; the program's own folder is no better than none.
    if (parent == path || parent == QStringLiteral(".")) return {};
    path = parent;
  }
}

}  // namespace

QString chooser_start(const QString& typed, const QString& remembered, ChosenPathKind kind) {
  const QString from_typed = start_from(typed, kind);
  return from_typed.isEmpty() ? start_from(remembered, kind) : from_typed;
}

}  // namespace morwick::gui
