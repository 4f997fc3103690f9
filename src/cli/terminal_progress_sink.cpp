/*
 * Shows a run's progress, messages and results on two streams. The public calls that write lock
 * the mutex; the private helpers count on that and take no lock themselves. On a terminal the last
 * bar's text and value are remembered, so a message line can wipe the bar, print in its place and
 * draw the bar again below. Window ids start at 1 and grow, and a window opened later takes the
 * bar over from the earlier one.
 */
#include "terminal_progress_sink.hpp"

#include <algorithm>

#include "run/results_message.hpp"

namespace morwick::cli {
namespace {

constexpr int kBarCells = 10;

void write_text(std::FILE* stream, std::string_view text) { std::fwrite(text.data(), 1, text.size(), stream); }

}  // namespace

TerminalProgressSink::TerminalProgressSink(std::FILE* progress_stream, std::FILE* results_stream, bool is_terminal)
    : progress_stream_(progress_stream), results_stream_(results_stream), is_terminal_(is_terminal) {}

std::string TerminalProgressSink::format_bar(std::string_view text, int value) {
  // Without the clamp a value such as 1000 would make the count of dots negative and the percent
  // wider than its three places. A value of 57 gives 57 * 10 / 100 = 5 filled cells, 5 dots and
  // one space of padding.
  value = std::clamp(value, 0, 100);
  const int filled = value * kBarCells / 100;
  std::string bar = "[" + std::string(filled, '#') + std::string(kBarCells - filled, '.') + "] ";
  const std::string percent = std::to_string(value);
  bar += std::string(3 - percent.size(), ' ') + percent + "% ";
  bar += text;
  return bar;
}

ProgressWindowId TerminalProgressSink::show_progress_window() {
  std::lock_guard lock(mutex_);
  open_window_ = next_window_++;
  _draw("Инициализация...", 0);
  return open_window_;
}

void TerminalProgressSink::update_progress(ProgressWindowId window, std::string_view text, int value) {
  std::lock_guard lock(mutex_);
  // A late update for a closed or replaced window no longer matches and is dropped.
  if (window == open_window_) _draw(text, value);
}

void TerminalProgressSink::close_progress_window(ProgressWindowId window) {
  std::lock_guard lock(mutex_);
  if (window != open_window_) return;
  open_window_ = 0;
  if (bar_drawn_) {
    // The last state of the bar stays on screen, on a line of its own.
    write_text(progress_stream_, "\n");
    std::fflush(progress_stream_);
    bar_drawn_ = false;
  }
}

void TerminalProgressSink::show_warning(std::string_view, std::string_view text) {
  std::lock_guard lock(mutex_);
  _write_line("Предупреждение: " + std::string(text));
}

void TerminalProgressSink::show_error(std::string_view, std::string_view text) {
  std::lock_guard lock(mutex_);
  _write_line("Ошибка: " + std::string(text));
}

void TerminalProgressSink::show_results(const RunSummary& summary) {
  std::lock_guard lock(mutex_);
  _clear_bar();
  write_text(results_stream_, compose_results_text(summary) + "\n");
  if (std::fflush(results_stream_) != 0 || std::ferror(results_stream_)) results_write_failed_ = true;
}

DiagnosticWriter TerminalProgressSink::diagnostic_writer() {
  // The writer captures this sink by pointer, so the sink must outlive it. It locks the mutex,
  // which is not recursive: calling it from code that already holds the lock would deadlock.
  return [this](std::string_view line) {
    std::lock_guard lock(mutex_);
    _write_line(line);
  };
}

void TerminalProgressSink::_draw(std::string_view text, int value) {
  if (!is_terminal_) {
    write_text(progress_stream_, std::to_string(value) + "% " + std::string(text) + "\n");
  } else {
    // Back to the line's start, the bar, then erase what a longer earlier bar left.
    write_text(progress_stream_, "\r" + format_bar(text, value) + "\x1b[K");
    bar_drawn_ = true;
    bar_text_ = text;
    bar_value_ = value;
  }
  std::fflush(progress_stream_);
}

void TerminalProgressSink::_clear_bar() {
  // bar_drawn_ stays true after the wipe, because _write_line reads it to decide whether to draw
  // the bar again.
  if (!bar_drawn_) return;
  write_text(progress_stream_, "\r\x1b[K");
  std::fflush(progress_stream_);
}

void TerminalProgressSink::_write_line(std::string_view line) {
  _clear_bar();
  write_text(progress_stream_, line);
  write_text(progress_stream_, "\n");
  if (bar_drawn_) write_text(progress_stream_, "\r" + format_bar(bar_text_, bar_value_) + "\x1b[K");
  std::fflush(progress_stream_);
}

}  // namespace morwick::cli
