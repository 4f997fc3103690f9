#include "copies/fitting_copy_name.hpp"

#include <algorithm>

#include "text/cadastral_number.hpp"

namespace morwick {
namespace {

constexpr std::string_view kCutMark = "…";

bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The end of the next character of text at position (invalid bytes count one each).
std::size_t next_character_end(std::string_view text, std::size_t position) {
  std::size_t end = position + 1;
  while (end < text.size() && is_continuation_byte(text[end])) ++end;
  return end;
}

// The longest start of text within budget bytes, ending on a character boundary.
std::string_view head_within(std::string_view text, std::size_t budget) {
  std::size_t end = 0;
  while (end < text.size()) {
    const std::size_t next = next_character_end(text, end);
    if (next > budget) break;
    end = next;
  }
  return text.substr(0, end);
}

// The longest end of text within budget bytes, starting on a character boundary.
std::string_view tail_within(std::string_view text, std::size_t budget) {
  std::size_t start = text.size();
  while (start > 0) {
    std::size_t begin = start - 1;
    while (begin > 0 && is_continuation_byte(text[begin])) --begin;
    if (text.size() - begin > budget) break;
    start = begin;
  }
  return text.substr(start);
}

bool is_unsafe_on_windows(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F || std::string_view(R"(\/:*?"<>|)").find(c) != std::string_view::npos;
}

}  // namespace

bool is_windows_safe_name(std::string_view name) {
  return std::none_of(name.begin(), name.end(), is_unsafe_on_windows) &&
         (name.empty() || (name.back() != '.' && name.back() != ' '));
}

std::string windows_safe_name(std::string_view name) {
  std::string safe(name);
  for (char& c : safe) {
    if (is_unsafe_on_windows(c)) c = '_';
  }
  // Windows drops these from the end of a name, so that the name written is not the one asked for.
  while (!safe.empty() && (safe.back() == '.' || safe.back() == ' ')) safe.pop_back();
  return safe;
}

std::string fitting_copy_name(std::string_view number, std::string_view source_name, unsigned long copy_number,
                              std::size_t limit) {
  const std::string safe_source_name = windows_safe_name(source_name);
  source_name = safe_source_name;
  const std::string prefix = make_copy_name(number, "");
  const std::string whole = prefix + std::string(source_name);
  // The extension as the file system's path type sees it (".xml" of "a.b.xml"): from the last
  // dot on, as the name begins with the number, never with a dot, and holds no separator.
  const std::size_t dot = whole.rfind('.');
  const std::string extension = dot == std::string::npos ? std::string() : whole.substr(dot);
  const std::string_view own_name = source_name.substr(0, source_name.size() - extension.size());
  const std::string tail = (copy_number > 1 ? " (" + std::to_string(copy_number) + ")" : "") + extension;

  std::string name = prefix + std::string(own_name) + tail;
  if (name.size() <= limit) return name;
  const std::size_t kept = prefix.size() + tail.size() + kCutMark.size();
  // The number and extension alone take far less than any limit; a tiny limit keeps them anyway.
  const std::size_t budget = kept < limit ? limit - kept : 0;
  const std::string_view head = head_within(own_name, budget - budget / 2);
  const std::string_view end = tail_within(own_name, budget - head.size());
  return prefix + std::string(head) + std::string(kCutMark) + std::string(end) + tail;
}

}  // namespace morwick
