#include "seeker/signature_neighbours.hpp"

#include <algorithm>
#include <array>

#include "archive/detached_signature.hpp"

namespace morwick {
namespace {

// The ASCII characters after a name's last non-ASCII one, lower-cased and reversed.
struct AsciiEnding {
  std::string reversed;
  bool whole_name = false;  // the name is ASCII throughout
};

bool is_ascii(char c) { return static_cast<unsigned char>(c) < 0x80; }

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

AsciiEnding ascii_ending(std::string_view name) {
  AsciiEnding ending;
  std::size_t i = name.size();
  while (i > 0 && is_ascii(name[i - 1])) ending.reversed.push_back(ascii_lower(name[--i]));
  ending.whole_name = i == 0;
  return ending;
}

// The same into room of its own, where it fits: names are looked up many times, and most
// of their endings are longer than a string holds without an allocation.
struct AsciiEndingBuffer {
  std::array<char, 1024> bytes;
  std::string_view reversed;
  bool whole_name = false;
  bool fits = true;
};

void ascii_ending(std::string_view name, AsciiEndingBuffer& ending) {
  std::size_t i = name.size();
  std::size_t length = 0;
  while (i > 0 && is_ascii(name[i - 1])) {
    if (length == ending.bytes.size()) {
      ending.fits = false;
      return;
    }
    ending.bytes[length++] = ascii_lower(name[--i]);
  }
  ending.reversed = std::string_view(ending.bytes.data(), length);
  ending.whole_name = i == 0;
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
    if (!may_be_signature(name)) continue;
    AsciiEnding ending = ascii_ending(name);
    (ending.whole_name ? ascii_names_ : ascii_endings_).push_back(std::move(ending.reversed));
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
  AsciiEndingBuffer ending;
  ascii_ending(name, ending);
  if (!ending.fits) return true;
  if (holds_a_start_of(ascii_endings_, ending_sizes_, ending.reversed)) return true;
  if (ending.whole_name) return std::binary_search(ascii_names_.begin(), ascii_names_.end(), ending.reversed);
  return holds_one_starting_with(ascii_names_, ending.reversed) ||
         holds_one_starting_with(ascii_endings_, ending.reversed);
}

}  // namespace morwick
