// A map from text to text that keeps its keys in the order of their first insertion;
// setting an existing key replaces its value in place.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace morwick {

template <typename Text>
class BasicOrderedTextMap {
 public:
  using Entry = std::pair<Text, Text>;

  BasicOrderedTextMap() = default;
  // The index holds views of the entries' keys, which a deque keeps in place as it grows and
  // as it moves: a copy makes its own index.
  BasicOrderedTextMap(const BasicOrderedTextMap& other) : entries_(other.entries_) { _index_all(); }
  BasicOrderedTextMap& operator=(const BasicOrderedTextMap& other) {
    if (this != &other) {
      entries_ = other.entries_;
      _index_all();
    }
    return *this;
  }
  BasicOrderedTextMap(BasicOrderedTextMap&&) noexcept = default;
  BasicOrderedTextMap& operator=(BasicOrderedTextMap&&) noexcept = default;

  // Sets the value of key; a new key goes to the end, an existing one keeps its place.
  void set(Text key, Text value) {
    const auto found = index_.find(key);
    if (found != index_.end()) {
      entries_[found->second].second = std::move(value);
      return;
    }
    entries_.emplace_back(std::move(key), std::move(value));
    index_.emplace(entries_.back().first, entries_.size() - 1);
  }

  // Inserts only when the key is absent; returns whether it inserted.
  bool insert_if_absent(std::string_view key, std::string_view value) {
    if (index_.contains(key)) return false;
    entries_.emplace_back(Text(key), Text(value));
    index_.emplace(entries_.back().first, entries_.size() - 1);
    return true;
  }

  const Text* find(std::string_view key) const {
    const auto found = index_.find(key);
    return found == index_.end() ? nullptr : &entries_[found->second].second;
  }

  bool contains(std::string_view key) const { return index_.contains(key); }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

  friend bool operator==(const BasicOrderedTextMap& a, const BasicOrderedTextMap& b) {
    return a.entries_ == b.entries_;
  }

 private:
  void _index_all() {
    index_.clear();
    for (std::size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].first, i);
  }

  std::deque<Entry> entries_;
  std::unordered_map<std::string_view, std::size_t> index_;  // views of entries_' keys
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
