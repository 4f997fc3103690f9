// The progress sink of the command line. On a terminal the stage is a one-line bar on
// standard error, redrawn in place; otherwise each update is one plain line, flushed at
// once, so that a script can time-stamp the stages. Warnings and errors go to standard
// error, the results message to standard output.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/diagnostics.hpp"
#include "run/progress_sink.hpp"

namespace morwick::cli {

class TerminalProgressSink : public ProgressSink {
 public:
  // progress_stream receives the bar or the stage lines, warnings and errors;
  // results_stream the results message. is_terminal chooses the bar.
  TerminalProgressSink(std::FILE* progress_stream, std::FILE* results_stream, bool is_terminal);

  ProgressWindowId show_progress_window() override;
  void update_progress(ProgressWindowId window, std::string_view text, int value) override;
  void close_progress_window(ProgressWindowId window) override;
  void show_warning(std::string_view title, std::string_view text) override;
  void show_error(std::string_view title, std::string_view text) override;
  void show_results(const RunSummary& summary) override;

  // A diagnostic writer for progress_stream that moves the bar out of the way of each line.
  DiagnosticWriter diagnostic_writer();

  // Whether writing the results message to results_stream failed (a full disk, a closed pipe).
  bool results_write_failed() const { return results_write_failed_; }

  // "[#####.....]  50% text": a bar of ten cells and the value right-aligned in three places.
  static std::string format_bar(std::string_view text, int value);

 private:
  void _draw(std::string_view text, int value);
  void _clear_bar();
  void _write_line(std::string_view line);

  std::mutex mutex_;  // diagnostics may come from other threads than the run's
  std::FILE* progress_stream_;
  std::FILE* results_stream_;
  bool is_terminal_;
  ProgressWindowId next_window_ = 1;
  ProgressWindowId open_window_ = 0;  // 0: none
  bool bar_drawn_ = false;
  std::string bar_text_;
  int bar_value_ = 0;
  bool results_write_failed_ = false;
};

}  // namespace morwick::cli
