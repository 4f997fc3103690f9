/*
 * Answers both choices with Qt's static file dialogs, which block until closed and return an empty
 * text on cancel.
 */
#include "path_chooser.hpp"

#include <QFileDialog>

#include "window_texts.hpp"

namespace morwick::gui {

QString NativePathChooser::choose_directory(QWidget* parent, const QString& start) {
  return QFileDialog::getExistingDirectory(parent, QString(), start);
}

QString NativePathChooser::choose_excel_file(QWidget* parent, const QString& start) {
  const QString excel_filter = QString::fromUtf8(kExcelFilter);
  // In and out parameter: preselects the spreadsheet filter, and receives the one last used, which
  // is dropped here.
  QString selected_filter = excel_filter;
  return QFileDialog::getOpenFileName(parent, QString::fromUtf8(kExcelChooserTitle), start,
                                      excel_filter + QStringLiteral(";;") + QString::fromUtf8(kAllFilesFilter),
                                      &selected_filter);
}

}  // namespace morwick::gui
