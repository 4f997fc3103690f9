// Texts kept elsewhere, in the order added, found without letter case (CaselessHash and
// CaselessEqual): a view and a slot of an index each, where a node-based set takes a node.
// A text may be added more than once (names that differ in letter case alone, in a folder of
// a file system that tells them apart).
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "text/caseless_text.hpp"
#include "text/text_index.hpp"

namespace morwick {

class CaselessTextList {
  std::vector<std::string_view> texts_;
  TextIndex index_;

  auto _hash_at() const {
    return [this](std::size_t place) { return CaselessHash{}(texts_[place]); };
  }
  auto _same_as(std::string_view text) const {
    return [this, text](std::size_t place) { return CaselessEqual{}(texts_[place], text); };
  }

 public:
  void reserve(std::size_t count) {
    texts_.reserve(count);
    index_.reserve_hashed(count, _hash_at());
  }
  // The text must stay as it is while the list is used.
  void add(std::string_view text) {
    texts_.push_back(text);
    index_.add_hashed(CaselessHash{}(text), texts_.size() - 1, _hash_at());
  }
  // The place of the first text added that is text but for letter case.
  std::optional<std::size_t> find(std::string_view text) const {
    return index_.find_hashed(CaselessHash{}(text), _same_as(text));
  }
  bool contains(std::string_view text) const { return find(text).has_value(); }
  // How many of the texts added are text but for letter case.
  std::size_t count(std::string_view text) const { return index_.count_hashed(CaselessHash{}(text), _same_as(text)); }

  std::string_view operator[](std::size_t place) const { return texts_[place]; }
  std::size_t size() const { return texts_.size(); }
  bool empty() const { return texts_.empty(); }
  auto begin() const { return texts_.begin(); }
  auto end() const { return texts_.end(); }
};

}  // namespace morwick
