// A hash index of texts kept elsewhere (the keys of a list of entries), each known by its
// place in that list: eight bytes a slot, where a node-based map takes some fifty bytes a text.
// A slot holds part of its text's hash beside the place, so that a look-up compares the texts
// of few others. Places go up to 2^32 - 2.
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
    const std::size_t hash = _hash(key);
    for (std::size_t slot = hash & _mask();; slot = (slot + 1) & _mask()) {
      const std::uint64_t held = slots_[slot];
      if (held == kFree) return std::nullopt;
      if (_tag_of(held) == _tag(hash) && text_at(_place_of(held)) == key) return _place_of(held);
    }
  }

  // Adds place, whose text is key and is not in the index yet.
  template <typename TextAt>
  void add(std::string_view key, std::size_t place, const TextAt& text_at) {
    if ((count_ + 1) * 4 > slots_.size() * 3) _grow(count_ + 1, text_at);
    const std::size_t hash = _hash(key);
    _put(_slot_of(hash, place), hash);
    ++count_;
  }

  // Adds place, whose text is key, unless key is in the index already; whether it was added.
  template <typename TextAt>
  bool add_if_absent(std::string_view key, std::size_t place, const TextAt& text_at) {
    if ((count_ + 1) * 4 > slots_.size() * 3) _grow(count_ + 1, text_at);
    const std::size_t hash = _hash(key);
    std::size_t slot = hash & _mask();
    for (; slots_[slot] != kFree; slot = (slot + 1) & _mask()) {
      if (_tag_of(slots_[slot]) == _tag(hash) && text_at(_place_of(slots_[slot])) == key) return false;
    }
    slots_[slot] = _slot_of(hash, place);
    ++count_;
    return true;
  }

  // Makes room for count texts in all, so that adding them hashes none again.
  template <typename TextAt>
  void reserve(std::size_t count, const TextAt& text_at) {
    if (count * 4 > slots_.size() * 3) _grow(count, text_at);
  }

  std::size_t size() const { return count_; }
  void clear() {
    slots_.clear();
    count_ = 0;
  }

 private:
  // A slot holds the place + 1 in its low half (0: free) and the hash's high half above it.
  static constexpr std::uint64_t kFree = 0;

  static std::size_t _hash(std::string_view key) { return std::hash<std::string_view>{}(key); }
  static std::uint32_t _tag(std::size_t hash) { return static_cast<std::uint32_t>(std::uint64_t{hash} >> 32); }
  static std::uint32_t _tag_of(std::uint64_t slot) { return static_cast<std::uint32_t>(slot >> 32); }
  static std::size_t _place_of(std::uint64_t slot) { return static_cast<std::size_t>((slot & 0xFFFFFFFFu) - 1); }
  static std::uint64_t _slot_of(std::size_t hash, std::size_t place) {
    return (std::uint64_t{_tag(hash)} << 32) | static_cast<std::uint32_t>(place + 1);
  }
  std::size_t _mask() const { return slots_.size() - 1; }

  void _put(std::uint64_t held, std::size_t hash) {
    std::size_t slot = hash & _mask();
    while (slots_[slot] != kFree) slot = (slot + 1) & _mask();
    slots_[slot] = held;
  }
  // At most three slots in four are taken: a look-up meets a few others, which their hashes
  // mostly tell apart without comparing texts.
  template <typename TextAt>
  void _grow(std::size_t count, const TextAt& text_at) {
    std::size_t size = 16;
    while (size * 3 < count * 4) size *= 2;
    std::vector<std::uint64_t> old = std::move(slots_);
    slots_.assign(size, kFree);
    for (const std::uint64_t held : old) {
      if (held != kFree) _put(held, _hash(text_at(_place_of(held))));
    }
  }

  std::vector<std::uint64_t> slots_;
  std::size_t count_ = 0;
};

}  // namespace morwick
