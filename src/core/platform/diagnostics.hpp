// Diagnostic lines: plain Russian lines, one per event, for whoever watches the console.
// They go to standard output unless a front end or a test routes them elsewhere.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morwick {

using DiagnosticWriter = std::function<void(std::string_view line)>;

// Writes one line (the writer adds the line break). Safe to call from any thread.
void write_diagnostic(std::string_view line);

// Replaces the writer; returns the previous one. An empty writer restores standard output.
DiagnosticWriter set_diagnostic_writer(DiagnosticWriter writer);

// Writers for the two standard streams.
DiagnosticWriter standard_output_writer();
DiagnosticWriter standard_error_writer();

// Sends the lines to writer while it lives; restores the earlier writer after.
class DiagnosticWriterScope {
 public:
  explicit DiagnosticWriterScope(DiagnosticWriter writer) : previous_(set_diagnostic_writer(std::move(writer))) {}
  ~DiagnosticWriterScope() { set_diagnostic_writer(std::move(previous_)); }
  DiagnosticWriterScope(const DiagnosticWriterScope&) = delete;
  DiagnosticWriterScope& operator=(const DiagnosticWriterScope&) = delete;

 private:
  DiagnosticWriter previous_;
};

// Collects the lines written while it lives (for tests); restores the earlier writer after.
class DiagnosticCapture {
 public:
  DiagnosticCapture();

  std::vector<std::string> lines() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  DiagnosticWriterScope scope_;  // last: it stops writing into lines_ before they go
};

}  // namespace morwick
