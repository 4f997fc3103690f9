#include "seeker/signature_neighbours.hpp"

#include <algorithm>
#include <array>

#include "archive/detached_signature.hpp"
#include "text/unicode_text.hpp"

namespace morwick {
namespace {

bool is_ascii(char c) { return static_cast<unsigned char>(c) < 0x80; }

// The ASCII characters after a name's last non-ASCII one.
std::string_view ascii_ending(std::string_view name) {
  std::size_t start = name.size();
  while (start > 0 && is_ascii(name[start - 1])) --start;
  return name.substr(start);
}

// ending lower-cased and reversed into out (as many bytes as ending has), so that a common
// ending of two names is a common beginning and sorted endings can be searched by it.
void write_reversed_lower(std::string_view ending, char* out) {
  for (auto c = ending.rbegin(); c != ending.rend(); ++c) *out++ = ascii_lower(*c);
}

bool starts_with(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

// Whether a sorted list holds a string that starts with start.
bool holds_one_starting_with(const std::vector<std::string>& sorted, std::string_view start) {
  const auto found = std::lower_bound(sorted.begin(), sorted.end(), start);
  return found != sorted.end() && starts_with(*found, start);
}

// Whether a sorted list holds a start of text; sizes are the sizes of its strings.
bool holds_a_start_of(const std::vector<std::string>& sorted, const std::vector<std::size_t>& sizes,
                      std::string_view text) {
  for (const std::size_t size : sizes) {
    if (size > text.size()) break;
    if (std::binary_search(sorted.begin(), sorted.end(), text.substr(0, size))) return true;
  }
  return false;
}

}  // namespace

// Two names may be found as one when their ASCII endings agree as far as the shorter
// reaches, and the shorter is not a whole name (ASCII matches one for one, so a whole ASCII
// name must then be as long as the other's ending).

SignatureNeighbours::SignatureNeighbours(const std::vector<std::string>& listed_names) {
  for (const std::string& name : listed_names) {
    const std::string_view ending = ascii_ending(name);
    std::string reversed(ending.size(), '\0');
    write_reversed_lower(ending, reversed.data());
    (ending.size() == name.size() ? ascii_names_ : ascii_endings_).push_back(std::move(reversed));
  }
  std::sort(ascii_names_.begin(), ascii_names_.end());
  std::sort(ascii_endings_.begin(), ascii_endings_.end());
  for (const std::string& ending : ascii_endings_) ending_sizes_.push_back(ending.size());
  std::sort(ending_sizes_.begin(), ending_sizes_.end());
  ending_sizes_.erase(std::unique(ending_sizes_.begin(), ending_sizes_.end()), ending_sizes_.end());
}

bool SignatureNeighbours::may_be_signature(std::string_view listed_name) {
  // From the end: the name's ASCII characters must match the signature's ending until it is
  // used up, or until a non-ASCII character (which may fold to the rest) comes first.
  return std::any_of(kSignatureNameEndings.begin(), kSignatureNameEndings.end(), [&](std::string_view name_ending) {
    for (std::size_t i = 1; i <= name_ending.size(); ++i) {
      if (i > listed_name.size()) return false;
      const char c = listed_name[listed_name.size() - i];
      if (!is_ascii(c)) return true;
      if (ascii_lower(c) != name_ending[name_ending.size() - i]) return false;
    }
    return true;
  });
}

bool SignatureNeighbours::may_hold(std::string_view name) const {
  // Names are looked up many times, and most of their endings are longer than a string holds
  // without an allocation: the reversed ending goes into room of its own, where it fits.
  const std::string_view ending = ascii_ending(name);
  std::array<char, 1024> room;
  if (ending.size() > room.size()) return true;
  write_reversed_lower(ending, room.data());
  const std::string_view reversed(room.data(), ending.size());
  if (holds_a_start_of(ascii_endings_, ending_sizes_, reversed)) return true;
  if (ending.size() == name.size()) return std::binary_search(ascii_names_.begin(), ascii_names_.end(), reversed);
  return holds_one_starting_with(ascii_names_, reversed) || holds_one_starting_with(ascii_endings_, reversed);
}

}  // namespace morwick
