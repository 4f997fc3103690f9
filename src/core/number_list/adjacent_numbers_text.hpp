// The "other numbers of the same file" cell of the updated workbook, for every number of
// one file. The file's numbers are joined once; each row's text is that join without the
// row's own number. A file of many thousands of numbers would give every one of its rows
// a text of its whole size, so a text stops at what one cell holds, ends in a visible
// mark of how many numbers were left out, and the rows whose number lies beyond the cut
// all get the same text: the work and the stored texts stay linear in the rows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace morwick {

class AdjacentNumbersText {
 public:
  // sorted_numbers: the file's numbers in ascending code-point order, without repeats.
  // cell_limit: the longest text a cell may get, in bytes.
  AdjacentNumbersText(std::vector<std::string_view> sorted_numbers, std::size_t cell_limit);

  const std::vector<std::string_view>& numbers() const { return numbers_; }

  // The numbers other than numbers()[index], joined with ", "; when they do not all fit,
  // the first ones that do, then "… (ещё N)".
  std::string without(std::size_t index) const;

  // True when without(index) is the one text that every later index gets too, because
  // the cut comes before the number at index.
  bool is_shared(std::size_t index) const;

 private:
  std::size_t _end_of(std::size_t index) const { return starts_[index] + numbers_[index].size(); }
  bool _fits_without(std::size_t index) const;

  std::vector<std::string_view> numbers_;
  std::size_t cell_limit_;
  std::size_t mark_room_;                // bytes kept for the mark of a cut text
  std::size_t full_size_;                // bytes of the whole join
  std::string joined_;                   // the join, built only as far as a cell can need it
  std::vector<std::size_t> starts_;      // where each number built into joined_ starts
  std::size_t listed_without_none_ = 0;  // numbers a cut text lists when the skipped one lies beyond them
};

}  // namespace morwick
