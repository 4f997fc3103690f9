#include "xml/document_facts_watcher.hpp"

#include <algorithm>
#include <span>

namespace morwick {
namespace {

// A fact's text is short; anything longer is no date and no registry number either.
constexpr std::size_t kLongestFactBytes = 256;

}  // namespace

void DocumentFactsWatcher::_watch(std::string_view local_name) {
  names_[open_ - 1].assign(local_name);
  const std::span<const std::string> path(names_.data(), open_);
  // The root tells the kind.
  const bool root = !inside_ && depth_ == 1;
  if (!root && !may_hold_fact(path)) return;
  const std::ptrdiff_t top_depth = depth_ - static_cast<std::ptrdiff_t>(open_) + 1;
  // The first element at a place counts; a later one at the same place is not watched.
  const bool seen = std::any_of(candidates_.begin(), candidates_.end(), [&](const FactCandidate& candidate) {
    return candidate.top_depth == top_depth &&
           std::equal(path.begin(), path.end(), candidate.path.begin(), candidate.path.end());
  });
  if (seen) return;
  candidates_.push_back({top_depth, std::vector<std::string>(path.begin(), path.end()), {}});
  capturing_ = !root;
}

void DocumentFactsWatcher::_capture(std::string_view text) {
  std::string& captured = candidates_.back().text;
  captured.append(text.substr(0, kLongestFactBytes + 1 - std::min(captured.size(), kLongestFactBytes + 1)));
}

}  // namespace morwick
