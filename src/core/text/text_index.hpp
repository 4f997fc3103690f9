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
    return find_hashed(_hash(key), [&](std::size_t place) { return text_at(place) == key; });
  }

  // Adds place, whose text is key and is not in the index yet.
  template <typename TextAt>
  void add(std::string_view key, std::size_t place, const TextAt& text_at) {
    add_hashed(_hash(key), place, _hash_of(text_at));
  }

  // Adds place, whose text is key, unless key is in the index already; whether it was added.
  template <typename TextAt>
  bool add_if_absent(std::string_view key, std::size_t place, const TextAt& text_at) {
    return add_hashed_if_absent(
        _hash(key), place, [&](std::size_t other) { return text_at(other) == key; }, _hash_of(text_at));
  }

  // Makes room for count texts in all, so that adding them hashes none again.
  template <typename TextAt>
  void reserve(std::size_t count, const TextAt& text_at) {
    reserve_hashed(count, _hash_of(text_at));
  }

  // The same for texts hashed and compared otherwise (without letter case, say): hash is the
  // text's hash, matches(place) tells whether an added place holds the text looked for, and
  // hash_at(place) gives an added place's hash.
  template <typename Matches>
  std::optional<std::size_t> find_hashed(std::size_t hash, const Matches& matches) const {
    if (slots_.empty()) return std::nullopt;
    for (std::size_t slot = hash & _mask();; slot = (slot + 1) & _mask()) {
      const std::uint64_t held = slots_[slot];
      if (held == kFree) return std::nullopt;
      if (_tag_of(held) == _tag(hash) && matches(_place_of(held))) return _place_of(held);
    }
  }
  // How many added places matches tells of: texts added more than once (with add or
  // add_hashed) are all counted.
  template <typename Matches>
  std::size_t count_hashed(std::size_t hash, const Matches& matches) const {
    std::size_t count = 0;
    if (slots_.empty()) return count;
    // A text's places all lie between its first slot and the next free one.
    for (std::size_t slot = hash & _mask(); slots_[slot] != kFree; slot = (slot + 1) & _mask()) {
      if (_tag_of(slots_[slot]) == _tag(hash) && matches(_place_of(slots_[slot]))) ++count;
    }
    return count;
  }
  template <typename HashAt>
  void add_hashed(std::size_t hash, std::size_t place, const HashAt& hash_at) {
    reserve_hashed(count_ + 1, hash_at);
    _put(_slot_of(hash, place), hash);
    ++count_;
  }
  template <typename Matches, typename HashAt>
  bool add_hashed_if_absent(std::size_t hash, std::size_t place, const Matches& matches, const HashAt& hash_at) {
    reserve_hashed(count_ + 1, hash_at);
    std::size_t slot = hash & _mask();
    for (; slots_[slot] != kFree; slot = (slot + 1) & _mask()) {
      if (_tag_of(slots_[slot]) == _tag(hash) && matches(_place_of(slots_[slot]))) return false;
    }
    slots_[slot] = _slot_of(hash, place);
    ++count_;
    return true;
  }
  template <typename HashAt>
  void reserve_hashed(std::size_t count, const HashAt& hash_at) {
    if (count * 4 > slots_.size() * 3) _grow(count, hash_at);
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
  template <typename TextAt>
  static auto _hash_of(const TextAt& text_at) {
    return [&text_at](std::size_t place) { return _hash(text_at(place)); };
  }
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
  template <typename HashAt>
  void _grow(std::size_t count, const HashAt& hash_at) {
    std::size_t size = 16;
    while (size * 3 < count * 4) size *= 2;
    std::vector<std::uint64_t> old = std::move(slots_);
    slots_.assign(size, kFree);
    for (const std::uint64_t held : old) {
      if (held != kFree) _put(held, hash_at(_place_of(held)));
    }
  }

  std::vector<std::uint64_t> slots_;
  std::size_t count_ = 0;
};

}  // namespace morwick
