/*
 * Points descriptor 2 at a temporary file for the object's lifetime, then puts the saved
 * descriptor back.
 */
#include "stderr_capture.hpp"

#include <cstdio>

#ifdef _WIN32
#include <io.h>
#define dup _dup
#define dup2 _dup2
#define close _close
#else
#include <unistd.h>
#endif

namespace morwick::gui::testing {

StderrCapture::StderrCapture() {
  if (!file_.open()) return;
  // Text buffered earlier must reach the old target, not the capture.
  std::fflush(stderr);
  saved_descriptor_ = dup(2);
  dup2(file_.handle(), 2);
}

StderrCapture::~StderrCapture() {
  // Still -1 if the file did not open, so there is nothing to restore.
  if (saved_descriptor_ < 0) return;
  std::fflush(stderr);
  dup2(saved_descriptor_, 2);
  close(saved_descriptor_);
}

QString StderrCapture::text() {
  std::fflush(stderr);
  file_.seek(0);
  return QString::fromUtf8(file_.readAll());
}

}  // namespace morwick::gui::testing
