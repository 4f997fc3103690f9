// A map from text to text that keeps its keys in the order of their first insertion;
// setting an existing key replaces its value in place.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/text_index.hpp"

namespace morwick {

template <typename Text>
class BasicOrderedTextMap {
 public:
  using Entry = std::pair<Text, Text>;

  BasicOrderedTextMap() = default;

  // Sets the value of key; a new key goes to the end, an existing one keeps its place.
  void set(Text key, Text value) {
    if (const std::optional<std::size_t> found = index_.find(key, _key_at())) {
      entries_[*found].second = std::move(value);
      return;
    }
    entries_.emplace_back(std::move(key), std::move(value));
    index_.add(entries_.back().first, entries_.size() - 1, _key_at());
  }

  // Inserts only when the key is absent; returns whether it inserted.
  bool insert_if_absent(std::string_view key, std::string_view value) {
    // The entry first: the index never names a place that is not there.
    entries_.emplace_back(Text(key), Text(value));
    if (index_.add_if_absent(key, entries_.size() - 1, _key_at())) return true;
    entries_.pop_back();
    return false;
  }

  const Text* find(std::string_view key) const {
    const std::optional<std::size_t> found = index_.find(key, _key_at());
    return found ? &entries_[*found].second : nullptr;
  }

  bool contains(std::string_view key) const { return index_.find(key, _key_at()).has_value(); }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

  friend bool operator==(const BasicOrderedTextMap& a, const BasicOrderedTextMap& b) {
    return a.entries_ == b.entries_;
  }

 private:
  auto _key_at() const {
    return [this](std::size_t place) { return std::string_view(entries_[place].first); };
  }

  std::deque<Entry> entries_;
  TextIndex index_;  // of entries_' keys
};

// Keeps its texts.
using OrderedTextMap = BasicOrderedTextMap<std::string>;
// Views of texts kept elsewhere, which must outlive it.
using OrderedTextViews = BasicOrderedTextMap<std::string_view>;

// The same entries as views of map's texts.
inline OrderedTextViews views_of(const OrderedTextMap& map) {
  OrderedTextViews views;
  for (const auto& [key, value] : map) views.set(key, value);
  return views;
}

// Each number found, to the path of the first file (in record order) that holds it.
using CadastralToFileMap = OrderedTextMap;
using CadastralToFileViews = OrderedTextViews;

}  // namespace morwick
