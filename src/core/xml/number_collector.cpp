#include "xml/number_collector.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "text/cadastral_number.hpp"
#include "text/unicode_text.hpp"

namespace morwick {
namespace {

// The shortest number, 1:1:123456:1.
constexpr std::size_t kShortestNumberBytes = 12;

// Held character data past which the stretches already whole are searched and let go: a run
// can be as long as its document (a file embedded as base64), while its numbers lie in
// stretches of digits, colons and non-ASCII bytes that never reach across any other byte.
constexpr std::size_t kHeldTextBytes = 64 * 1024;

// The longest well-formed number: 16 digits of up to 4 bytes each (digits of any script
// match) and 3 colons.
constexpr std::size_t kLongestNumberBytes = 16 * 4 + 3;

bool may_belong_to_number(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x80 || (byte >= '0' && byte <= ':');
}

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool contains_cad_ignoring_ascii_case(std::string_view text) {
  for (std::size_t i = 0; i + 3 <= text.size(); ++i) {
    if (ascii_lower(text[i]) == 'c' && ascii_lower(text[i + 1]) == 'a' && ascii_lower(text[i + 2]) == 'd') {
      return true;
    }
  }
  return false;
}

// "cadastral" contains "cad", so two keywords are enough.
bool name_part_qualifies(std::string_view part) {
  // Full lower-casing of ASCII text is ASCII lower-casing, and "кадастр" cannot occur in
  // it, so pure ASCII names (nearly all of them) need no Unicode work.
  if (is_ascii(part)) return contains_cad_ignoring_ascii_case(part);
  const std::string lower = to_lower_unicode(part);
  return lower.find("cad") != std::string::npos || lower.find("кадастр") != std::string::npos;
}

}  // namespace

bool is_cadastral_attribute_name(std::string_view namespace_uri, std::string_view local_name) {
  // The expanded name is "{uri}local"; no keyword contains a brace, so no keyword can
  // straddle the two parts and each may be tested on its own.
  return name_part_qualifies(local_name) || (!namespace_uri.empty() && name_part_qualifies(namespace_uri));
}

void CadastralNumberCollector::_start_leading_text() {
  capturing_leading_text_ = true;
  leading_text_.clear();
}

void CadastralNumberCollector::attribute(std::string_view namespace_uri, std::string_view local_name,
                                         std::string_view value) {
  if (!is_cadastral_attribute_name(namespace_uri, local_name)) return;
  const std::string_view trimmed = trim_white_space(value);
  if (search_.is_well_formed(trimmed)) _add_number(trimmed);
}

void CadastralNumberCollector::character_data(std::string_view text) {
  facts_.character_data(text);
  _append_text(text, text.find(':') != std::string_view::npos);
}

void CadastralNumberCollector::_append_text(std::string_view text, bool has_colon) {
  hold_text();
  text_run_.append(text);
  run_has_colon_ = run_has_colon_ || has_colon;
  if (capturing_leading_text_) {
    leading_text_.append(text);
    if (leading_text_.size() > kHeldTextBytes) _shorten_leading_text();
  }
  _let_go_of_whole_stretches(text.size());
}

void CadastralNumberCollector::hold_text() {
  if (text_in_place_.empty()) return;
  const std::size_t added = text_in_place_.size();
  text_run_.append(text_in_place_);
  text_in_place_ = {};
  _let_go_of_whole_stretches(added);
}

void CadastralNumberCollector::_let_go_of_whole_stretches(std::size_t added) {
  if (text_run_.size() < kHeldTextBytes) return;
  // Only the bytes just added are looked at, so that a long stretch is not walked again on
  // every piece: a byte no number holds there ends every stretch before it.
  std::size_t cut = text_run_.size();
  const std::size_t added_from = cut - std::min(added, cut);
  while (cut > added_from && may_belong_to_number(text_run_[cut - 1])) --cut;
  if (cut == added_from) return;
  if (run_has_colon_) _search_text(std::string_view(text_run_).substr(0, cut));
  text_run_.erase(0, cut);
  run_has_colon_ = text_run_.find(':') != std::string::npos;
}

void CadastralNumberCollector::other_markup() { _finish_leading_text(); }

// So deep that no run of end tags brings an element met later down to the root's level.
void CadastralNumberCollector::start_inside_element() {
  depth_ = std::numeric_limits<std::size_t>::max() / 2;
  facts_.start_inside_element();
}

NumberSet CadastralNumberCollector::take_numbers() {
  _end_text_run();
  _finish_leading_text();
  for (std::string& recent : recent_numbers_) recent.clear();
  return std::move(numbers_);
}

void CadastralNumberCollector::_add_number(std::string_view number) {
  for (const std::string& recent : recent_numbers_) {
    if (recent == number) return;
  }
  recent_numbers_[next_recent_].assign(number);
  next_recent_ = (next_recent_ + 1) % recent_numbers_.size();
  // Registry documents often list their objects in ascending order.
  if (numbers_.empty() || *numbers_.rbegin() < number) {
    numbers_.emplace_hint(numbers_.end(), number);
  } else {
    numbers_.emplace(number);
  }
}

void CadastralNumberCollector::_end_text_run() {
  // Most runs (indentation, values) hold no colon and so no number.
  if (run_has_colon_) _search_text_run();
  text_run_.clear();
  text_in_place_ = {};
  run_has_colon_ = false;
}

void CadastralNumberCollector::_search_text_run() {
  _search_text(text_in_place_.empty() ? std::string_view(text_run_) : text_in_place_);
}

void CadastralNumberCollector::_search_text(std::string_view run) {
  // A match consists of digits and colons only, so it lies inside one stretch of text free
  // of ASCII characters other than digits and ':' (other characters may be digits of some
  // script and stay in). Searching such stretches one by one, and only those that hold a
  // colon and are long enough, gives the matches of the whole run at a fraction of the cost:
  // the pattern never looks outside the stretch it matches in.
  std::size_t position = run.size() < kShortestNumberBytes ? run.size() : 0;
  while (position < run.size()) {
    const std::size_t colon = run.find(':', position);
    if (colon == std::string_view::npos) break;
    std::size_t begin = colon;
    while (begin > position && may_belong_to_number(run[begin - 1])) --begin;
    std::size_t end = colon + 1;
    while (end < run.size() && may_belong_to_number(run[end])) ++end;
    if (end - begin >= kShortestNumberBytes) {
      search_.for_each_match(run.substr(begin, end - begin), [this](std::string_view number) { _add_number(number); });
    }
    position = end;
  }
}

void CadastralNumberCollector::_shorten_leading_text() {
  const std::string_view trimmed = trim_white_space(leading_text_);
  if (trimmed.size() > kLongestNumberBytes) {
    // Whatever follows, this text is no number.
    capturing_leading_text_ = false;
    leading_text_.clear();
    return;
  }
  // The white space around it is trimmed in the end; one space after it stands for the
  // rest, so that text coming later still makes the whole no number.
  const bool space_after = trimmed.data() + trimmed.size() != leading_text_.data() + leading_text_.size();
  leading_text_ = std::string(trimmed) + (space_after ? " " : "");
}

void CadastralNumberCollector::_finish_leading_text() {
  if (!capturing_leading_text_) return;
  capturing_leading_text_ = false;
  const std::string_view trimmed = trim_white_space(leading_text_);
  if (search_.is_well_formed(trimmed)) _add_number(trimmed);
}

}  // namespace morwick
