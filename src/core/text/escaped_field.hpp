// A text as one field of a tab-separated line: a tab, a line feed or a carriage return would
// break the line, so they are written as \t, \n and \r, and each backslash as \\.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace morwick {

// Appends text to line with its tabs, line breaks and backslashes escaped.
void append_escaped_field(std::string& line, std::string_view text);

// The text of an escaped field; std::nullopt for a backslash that starts no such escape.
std::optional<std::string> unescaped_field(std::string_view field);

// Writes the text of an escaped field at out, which has room for field.size() bytes: its
// length, or std::nullopt (and out's bytes left undefined) as unescaped_field.
std::optional<std::size_t> write_unescaped_field(std::string_view field, char* out);

}  // namespace morwick
