/*
 * Passes each diagnostic line to one process-wide writer, or to standard output while none is set.
 * Writing a line and replacing the writer take the same mutex, so a writer is not swapped out in
 * the middle of a line.
 */
#include "platform/diagnostics.hpp"

#include <cstdio>

namespace morwick {
namespace {

std::mutex& writer_mutex() {
  static std::mutex mutex;
  return mutex;
}

DiagnosticWriter& current_writer() {
  static DiagnosticWriter writer;
  return writer;
}

void write_line_to(std::FILE* stream, std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stream);
  // Flushing after each line makes it appear at once, even when the stream is a pipe.
  std::fputc('\n', stream);
  std::fflush(stream);
}

}  // namespace

DiagnosticWriter standard_output_writer() {
  return [](std::string_view line) { write_line_to(stdout, line); };
}

DiagnosticWriter standard_error_writer() {
  return [](std::string_view line) { write_line_to(stderr, line); };
}

void write_diagnostic(std::string_view line) {
  // One lock around the whole line keeps lines of different threads from interleaving.
  std::lock_guard lock(writer_mutex());
  // The writer runs with the lock held, so it must not itself call write_diagnostic or
  // set_diagnostic_writer: the mutex is not recursive.
  if (current_writer()) {
    current_writer()(line);
  } else {
    write_line_to(stdout, line);
  }
}

DiagnosticWriter set_diagnostic_writer(DiagnosticWriter writer) {
  std::lock_guard lock(writer_mutex());
  DiagnosticWriter previous = std::move(current_writer());
  current_writer() = std::move(writer);
  return previous;
}

DiagnosticCapture::DiagnosticCapture()
    : scope_([this](std::string_view line) {
        // A separate mutex, because lines() may read while another thread is writing.
        std::lock_guard lock(mutex_);
        lines_.emplace_back(line);
      }) {}

std::vector<std::string> DiagnosticCapture::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

}  // namespace morwick
