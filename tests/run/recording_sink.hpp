// A progress sink for tests: records every call with its arguments, in call order.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "run/progress_sink.hpp"

namespace morwick::testing {

struct SinkCall {
  enum class Kind { show_window, update, close, warning, error, results };
  Kind kind = Kind::update;
  ProgressWindowId window = 0;
  std::string title;
  std::string text;
  int value = 0;
  RunSummary summary;
};

class RecordingSink : public ProgressSink {
 public:
  ProgressWindowId show_progress_window() override {
    std::lock_guard lock(mutex_);
    record(SinkCall::Kind::show_window, ++windows_);
    return windows_;
  }
  void update_progress(ProgressWindowId window, std::string_view text, int value) override {
    std::lock_guard lock(mutex_);
    record(SinkCall::Kind::update, window, {}, text, value);
  }
  void close_progress_window(ProgressWindowId window) override {
    std::lock_guard lock(mutex_);
    record(SinkCall::Kind::close, window);
  }
  void show_warning(std::string_view title, std::string_view text) override {
    std::lock_guard lock(mutex_);
    record(SinkCall::Kind::warning, 0, title, text);
  }
  void show_error(std::string_view title, std::string_view text) override {
    std::lock_guard lock(mutex_);
    record(SinkCall::Kind::error, 0, title, text);
  }
  void show_results(const RunSummary& summary) override {
    std::lock_guard lock(mutex_);
    record(SinkCall::Kind::results, 0).summary = summary;
  }

  std::vector<SinkCall> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }

  // Each stage text once, with the value of its first update, in order of first appearance
  // of a new text (a text shown again after another counts again).
  std::vector<std::pair<std::string, int>> stages() const {
    std::vector<std::pair<std::string, int>> result;
    for (const SinkCall& call : calls()) {
      if (call.kind != SinkCall::Kind::update) continue;
      if (result.empty() || result.back().first != call.text) result.emplace_back(call.text, call.value);
    }
    return result;
  }

  // The kinds of all calls that are not progress updates, in order.
  std::vector<SinkCall::Kind> window_calls() const {
    std::vector<SinkCall::Kind> result;
    for (const SinkCall& call : calls()) {
      if (call.kind != SinkCall::Kind::update) result.push_back(call.kind);
    }
    return result;
  }

 private:
  SinkCall& record(SinkCall::Kind kind, ProgressWindowId window, std::string_view title = {},
                   std::string_view text = {}, int value = 0) {
    SinkCall& call = calls_.emplace_back();
    call.kind = kind;
    call.window = window;
    call.title = title;
    call.text = text;
    call.value = value;
    return call;
  }

  mutable std::mutex mutex_;
  std::vector<SinkCall> calls_;
  ProgressWindowId windows_ = 0;
};

}  // namespace morwick::testing
