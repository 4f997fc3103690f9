/*
 * Produces, for each number of a sorted list, the text of all the others, cut to a cell limit with
 * a mark counting those left out. The constructor joins the numbers once and records where each
 * starts; without() then cuts pieces from that text, and is_shared() tells callers which indexes
 * give the same result.
 */
#include "number_list/adjacent_numbers_text.hpp"

#include <algorithm>

namespace morwick {
namespace {

constexpr std::string_view kSeparator = ", ";

std::string cut_mark(std::size_t left_out) { return "… (ещё " + std::to_string(left_out) + ")"; }

}  // namespace

AdjacentNumbersText::AdjacentNumbersText(std::vector<std::string_view> sorted_numbers, std::size_t cell_limit)
    : numbers_(std::move(sorted_numbers)), cell_limit_(cell_limit) {
  // Sized for the whole list left out, the largest count possible, so the real mark fits.
  mark_room_ = kSeparator.size() + cut_mark(numbers_.size()).size();
  full_size_ = 0;
  std::size_t longest = 0;
  for (std::string_view number : numbers_) {
    full_size_ += number.size();
    longest = std::max(longest, number.size());
  }
  if (!numbers_.empty()) full_size_ += kSeparator.size() * (numbers_.size() - 1);
  // Leaving out one number frees at most longest + 2 bytes, so a cell never needs more.
  const std::size_t needed = cell_limit_ + longest + kSeparator.size();
  for (std::string_view number : numbers_) {
    // Numbers past this point have no entry in starts_.
    if (joined_.size() >= needed) break;
    if (!joined_.empty()) joined_ += kSeparator;
    starts_.push_back(joined_.size());
    joined_ += number;
  }
  const std::size_t budget = cell_limit_ > mark_room_ ? cell_limit_ - mark_room_ : 0;
  while (listed_without_none_ < starts_.size() && _end_of(listed_without_none_) <= budget) ++listed_without_none_;
}

bool AdjacentNumbersText::_fits_without(std::size_t index) const {
  if (numbers_.size() <= 1) return true;
  // At least two numbers are present here, so the subtraction cannot wrap.
  return full_size_ - numbers_[index].size() - kSeparator.size() <= cell_limit_;
}

bool AdjacentNumbersText::is_shared(std::size_t index) const {
  // Past that index the cut falls before the removed number, so each such text lists the same
  // numbers and the same count.
  return !_fits_without(index) && index > listed_without_none_;
}

std::string AdjacentNumbersText::without(std::size_t index) const {
  const std::size_t count = numbers_.size();
  if (count <= 1) return {};
  const std::size_t removed = numbers_[index].size() + kSeparator.size();
  if (_fits_without(index)) {
    // Everything was built: the join with the number and one separator cut out.
    if (index + 1 == count) return joined_.substr(0, starts_[index] - kSeparator.size());
    return joined_.substr(0, starts_[index]) + joined_.substr(starts_[index + 1]);
  }
  // The numbers before the cut: ends move back by the removed bytes after index.
  const std::size_t budget = cell_limit_ > mark_room_ ? cell_limit_ - mark_room_ : 0;
  std::size_t last_end = 0;  // in joined_, of the last number listed
  std::size_t listed = 0;
  for (std::size_t i = 0; i < starts_.size(); ++i) {
    if (i == index) continue;
    // With three 3-byte numbers, ends are 3, 8 and 13; removing the second takes out 5 bytes, so
    // the third ends at 8.
    const std::size_t end = i < index ? _end_of(i) : _end_of(i) - removed;
    if (end > budget) break;
    last_end = _end_of(i);
    ++listed;
  }
  std::string text;
  if (listed > 0) {
    // The removed number lies inside the listed stretch and has to be cut out; otherwise a plain
    // prefix is enough.
    if (index < starts_.size() && last_end > starts_[index]) {
      text = joined_.substr(0, starts_[index]) +
             joined_.substr(starts_[index] + removed, last_end - starts_[index] - removed);
    } else {
      text = joined_.substr(0, last_end);
    }
    text += kSeparator;
  }
  return text + cut_mark(count - 1 - listed);
}

}  // namespace morwick
