// Collects what the process writes to its standard error while it lives.
#pragma once

#include <QString>
#include <QTemporaryFile>

namespace morwick::gui::testing {

class StderrCapture {
 public:
  StderrCapture();
  ~StderrCapture();
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  // Everything written so far, as UTF-8.
  QString text();

 private:
  QTemporaryFile file_;
  int saved_descriptor_ = -1;
};

}  // namespace morwick::gui::testing
