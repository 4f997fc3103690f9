// A chooser that answers from a list instead of opening the platform's dialogs.
#pragma once

#include <QStringList>

#include "path_chooser.hpp"

namespace morwick::gui::testing {

class StandInChooser final : public PathChooser {
 public:
  // The next answers, in order; an empty text, or no answer left, is a cancelled dialog.
  QStringList directory_answers;
  QStringList file_answers;
  int directory_calls = 0;
  int file_calls = 0;
  QString last_start;  // where the last dialog would have opened

  QString choose_directory(QWidget*, const QString& start) override {
    ++directory_calls;
    last_start = start;
    return directory_answers.isEmpty() ? QString() : directory_answers.takeFirst();
  }
  QString choose_excel_file(QWidget*, const QString& start) override {
    ++file_calls;
    last_start = start;
    return file_answers.isEmpty() ? QString() : file_answers.takeFirst();
  }
};

}  // namespace morwick::gui::testing
