// Watches a reader's events for the elements that may hold a document's facts (see
// document_facts.hpp). They stand within the first few levels, so an element deeper than
// that among those the reader saw open costs no more than two counts.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "xml/document_facts.hpp"

namespace morwick {

class DocumentFactsWatcher {
 public:
  void start_element(std::string_view local_name) {
    ++depth_;
    // A child ends its parent's leading text.
    capturing_ = false;
    if (++open_ <= kWatchedLevels) _watch(local_name);
  }
  void end_element() {
    capturing_ = false;
    --depth_;
    // A reader that started inside the document closes elements it never saw open.
    if (open_ > 0) --open_;
  }
  void character_data(std::string_view text) {
    if (capturing_) _capture(text);
  }
  // The reader starts inside an element that is not the root (a part of a document).
  void start_inside_element() { inside_ = true; }
  // The candidates in the order their elements started; the root first, when the reader
  // started at the document's start.
  std::vector<FactCandidate> take_candidates() { return std::move(candidates_); }

 private:
  // The facts stand at most this deep: the root and three levels below it.
  static constexpr std::size_t kWatchedLevels = 4;

  void _watch(std::string_view local_name);
  void _capture(std::string_view text);

  // Depth counted from where the reader started; below zero once it closed more than it opened.
  std::ptrdiff_t depth_ = 0;
  // Elements the reader saw open that are open still, and the names of the outermost of them.
  std::size_t open_ = 0;
  std::array<std::string, kWatchedLevels> names_;
  bool capturing_ = false;
  bool inside_ = false;
  std::vector<FactCandidate> candidates_;
};

}  // namespace morwick
