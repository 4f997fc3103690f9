// A hash index of texts kept elsewhere (the keys of a list of entries), each known by its
// place in that list: four bytes a slot, where a node-based map takes some fifty bytes a text.
// The index holds no text, so the list may move as a whole (a vector moved, a deque grown
// at its end) while the index stays valid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace morwick {

class TextIndex {
 public:
  // The place of key among those added, where text_at(place) gives each added place's text.
  template <typename TextAt>
  std::optional<std::size_t> find(std::string_view key, const TextAt& text_at) const {
    if (slots_.empty()) return std::nullopt;
    for (std::size_t slot = _first_slot(key);; slot = (slot + 1) & (slots_.size() - 1)) {
      const std::uint32_t held = slots_[slot];
      if (held == kFree) return std::nullopt;
      if (text_at(std::size_t{held - 1}) == key) return std::size_t{held - 1};
    }
  }

  // Adds place, whose text is key and is not in the index yet.
  template <typename TextAt>
  void add(std::string_view key, std::size_t place, const TextAt& text_at) {
    if ((count_ + 1) * 2 > slots_.size()) _grow(count_ + 1, text_at);
    _put(key, place);
    ++count_;
  }

  // Adds place, whose text is key, unless key is in the index already; whether it was added.
  template <typename TextAt>
  bool add_if_absent(std::string_view key, std::size_t place, const TextAt& text_at) {
    if ((count_ + 1) * 2 > slots_.size()) _grow(count_ + 1, text_at);
    std::size_t slot = _first_slot(key);
    for (; slots_[slot] != kFree; slot = (slot + 1) & (slots_.size() - 1)) {
      if (text_at(std::size_t{slots_[slot] - 1}) == key) return false;
    }
    slots_[slot] = static_cast<std::uint32_t>(place + 1);
    ++count_;
    return true;
  }

  // Makes room for count texts in all, so that adding them hashes none again.
  template <typename TextAt>
  void reserve(std::size_t count, const TextAt& text_at) {
    if (count * 2 > slots_.size()) _grow(count, text_at);
  }

  std::size_t size() const { return count_; }
  void clear() {
    slots_.clear();
    count_ = 0;
  }

 private:
  static constexpr std::uint32_t kFree = 0;  // a slot holds its place + 1

  std::size_t _first_slot(std::string_view key) const {
    return std::hash<std::string_view>{}(key) & (slots_.size() - 1);
  }
  void _put(std::string_view key, std::size_t place) {
    std::size_t slot = _first_slot(key);
    while (slots_[slot] != kFree) slot = (slot + 1) & (slots_.size() - 1);
    slots_[slot] = static_cast<std::uint32_t>(place + 1);
  }
  // At most half the slots are taken, so that a look-up meets few others.
  template <typename TextAt>
  void _grow(std::size_t count, const TextAt& text_at) {
    std::size_t size = 16;
    while (size < count * 2) size *= 2;
    std::vector<std::uint32_t> old = std::move(slots_);
    slots_.assign(size, kFree);
    for (const std::uint32_t held : old) {
      if (held != kFree) _put(text_at(std::size_t{held - 1}), held - 1);
    }
  }

  std::vector<std::uint32_t> slots_;
  std::size_t count_ = 0;
};

}  // namespace morwick
