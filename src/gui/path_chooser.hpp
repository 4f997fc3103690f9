// The two choosers that the entry fields open: a folder of XML files and a spreadsheet.
// Behind an interface so that tests can answer in place of the platform's dialogs.
#pragma once

#include <QString>

class QWidget;

namespace morwick::gui {

class PathChooser {
 public:
  virtual ~PathChooser() = default;

  // The chosen folder, or an empty text when the person cancelled. The dialog opens at
  // start (a folder, or a file to select; empty: the platform's choice).
  virtual QString choose_directory(QWidget* parent, const QString& start) = 0;
  // The chosen spreadsheet file, or an empty text when the person cancelled.
  virtual QString choose_excel_file(QWidget* parent, const QString& start) = 0;
};

// The platform's own modal dialogs.
class NativePathChooser final : public PathChooser {
 public:
  QString choose_directory(QWidget* parent, const QString& start) override;
  QString choose_excel_file(QWidget* parent, const QString& start) override;
};

}  // namespace morwick::gui
