// A map from text to text that keeps its keys in the order of their first insertion;
// setting an existing key replaces its value in place.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace morwick {

class OrderedTextMap {
 public:
  using Entry = std::pair<std::string, std::string>;

  // Sets the value of key; a new key goes to the end, an existing one keeps its place.
  void set(std::string key, std::string value) {
    const auto found = index_.find(key);
    if (found != index_.end()) {
      entries_[found->second].second = std::move(value);
      return;
    }
    index_.emplace(key, entries_.size());
    entries_.emplace_back(std::move(key), std::move(value));
  }

  // Inserts only when the key is absent; returns whether it inserted.
  bool insert_if_absent(const std::string& key, const std::string& value) {
    if (index_.contains(key)) return false;
    set(key, value);
    return true;
  }

  const std::string* find(const std::string& key) const {
    const auto found = index_.find(key);
    return found == index_.end() ? nullptr : &entries_[found->second].second;
  }

  bool contains(const std::string& key) const { return index_.contains(key); }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

  friend bool operator==(const OrderedTextMap& a, const OrderedTextMap& b) { return a.entries_ == b.entries_; }

 private:
  std::vector<Entry> entries_;
  std::unordered_map<std::string, std::size_t> index_;
};

// Each number found, to the path of the first file (in record order) that holds it.
using CadastralToFileMap = OrderedTextMap;

}  // namespace morwick
