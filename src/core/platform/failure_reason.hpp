// What a user reads about a failure: the system's reason in Russian for the common cases,
// and the path it concerns. Diagnostic lines keep the system's own text; the message and
// the report use these.
#pragma once

#include <exception>
#include <string>
#include <system_error>

namespace morwick {

// A file or folder that could not be read or written, and why, in the user's words.
struct NamedFailure {
  std::string path;
  std::string reason;

  friend bool operator==(const NamedFailure&, const NamedFailure&) = default;
};

// "нет места на диске" for ENOSPC and its Windows counterparts, and so on for no space,
// read-only, no permission, name too long, not found, in use by another program and
// input/output error; any other code gives "ошибка системы ({the system's text})".
std::string system_reason(const std::error_code& error);

// system_reason of a std::system_error (std::filesystem::filesystem_error among them); the
// failure's own text for anything else.
std::string failure_reason(const std::exception& failure);

// The description of a failure for a diagnostic line: the system's own text
// ("Permission denied"), without the library's decorations.
std::string describe_failure(const std::exception& failure);

// Whether the error is one that a file held open by another program gives (sharing
// violations on Windows, and a refused write or replace, which is how that shows there).
bool may_be_open_elsewhere(const std::error_code& error);

// A file that could not be written, as the user is told: the reason in their words, and
// whether it fits a file held open by another program (a workbook open in Excel).
struct WriteFailure {
  std::string reason;
  bool may_be_open_elsewhere = false;

  friend bool operator==(const WriteFailure&, const WriteFailure&) = default;
};

// What a failed write threw, as the user is told it.
WriteFailure write_failure_of(const std::exception& failure);

}  // namespace morwick
