#include "text/caseless_text.hpp"

#include <cstdint>
#include <string>

#include "text/unicode_text.hpp"

namespace morwick {
namespace {

bool is_ascii(char c) { return static_cast<unsigned char>(c) < 0x80; }

// The end of the run of bytes at start that are not ASCII. A UTF-8 sequence never holds an
// ASCII byte, so each such run lowers on its own as it does within the whole text.
std::size_t end_of_other_bytes(std::string_view text, std::size_t start) {
  std::size_t end = start;
  while (end < text.size() && !is_ascii(text[end])) ++end;
  return end;
}

}  // namespace

std::size_t CaselessHash::operator()(std::string_view text) const {
  // FNV-1a over the bytes of the lowered text.
  std::uint64_t hash = 14695981039346656037ULL;
  const auto add = [&hash](char c) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  };
  for (std::size_t pos = 0; pos < text.size();) {
    if (is_ascii(text[pos])) {
      add(ascii_lower(text[pos++]));
      continue;
    }
    const std::size_t end = end_of_other_bytes(text, pos);
    for (const char c : to_lower_unicode(text.substr(pos, end - pos))) add(c);
    pos = end;
  }
  return static_cast<std::size_t>(hash);
}

bool CaselessEqual::operator()(std::string_view a, std::string_view b) const {
  std::size_t pos = 0;
  for (; pos < a.size() && pos < b.size() && is_ascii(a[pos]) && is_ascii(b[pos]); ++pos) {
    if (ascii_lower(a[pos]) != ascii_lower(b[pos])) return false;
  }
  if (pos == a.size() && pos == b.size()) return true;
  // Past the common ASCII start, a letter may lower to another number of bytes.
  return to_lower_unicode(a.substr(pos)) == to_lower_unicode(b.substr(pos));
}

}  // namespace morwick
