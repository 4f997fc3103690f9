/*
 * Keeps texts in large append-only blocks and names each by a 64-bit id. The id holds the block
 * index in its upper 32 bits and the offset in the lower ones. add writes a record of length,
 * bytes and a closing NUL into space from _reserve, and view decodes it in place. Equal texts are
 * not merged; sharing means reusing an id.
 */
#include "spreadsheet/text_store.hpp"

#include <cstring>

namespace morwick::spreadsheet {
namespace {

constexpr std::size_t kBlockSize = std::size_t{1} << 20;
// A text longer than this gets a block of its own, so that no block wastes much.
constexpr std::size_t kOwnBlockThreshold = kBlockSize / 8;

// Seven bits of the value fit in a byte, so 127 takes one byte and 128 two.
std::size_t varint_size(std::size_t value) {
  std::size_t size = 1;
  while (value >= 0x80) {
    value >>= 7;
    ++size;
  }
  return size;
}

}  // namespace

char* TextStore::_reserve(std::size_t bytes, Id& id) {
  // current_ is left alone, so the shared block goes on filling afterwards; the id's offset is 0.
  if (bytes > kOwnBlockThreshold) {
    blocks_.push_back(Block{std::make_unique<char[]>(bytes), bytes, bytes});
    allocated_ += bytes;
    id = static_cast<Id>(blocks_.size() - 1) << 32;
    return blocks_.back().data.get();
  }
  // The rest of a full block is given up. A fresh block is always big enough, as requests here are
  // at most an eighth of it.
  if (current_ == kNoBlock || blocks_[current_].capacity - blocks_[current_].used < bytes) {
    blocks_.push_back(Block{std::make_unique<char[]>(kBlockSize), 0, kBlockSize});
    allocated_ += kBlockSize;
    current_ = blocks_.size() - 1;
  }
  Block& block = blocks_[current_];
  id = (static_cast<Id>(current_) << 32) | static_cast<Id>(block.used);
  char* data = block.data.get() + block.used;
  block.used += bytes;
  return data;
}

TextStore::Id TextStore::add(std::string_view text) {
  if (text.empty()) return kEmpty;
  const std::size_t bytes = varint_size(text.size()) + text.size() + 1;
  Id id = 0;
  char* out = _reserve(bytes, id);
  std::size_t length = text.size();
  // Low seven bits first, with the high bit set while more follow: 300 is written as AC 02.
  while (length >= 0x80) {
    *out++ = static_cast<char>((length & 0x7F) | 0x80);
    length >>= 7;
  }
  *out++ = static_cast<char>(length);
  std::memcpy(out, text.data(), text.size());
  out[text.size()] = '\0';
  return id;
}

// Returned views point into block memory, which stays in place when blocks_ grows. Apart from
// kEmpty the id is not checked, so it must come from this store.
std::string_view TextStore::view(Id id) const {
  if (id == kEmpty) return std::string_view("", 0);
  const Block& block = blocks_[static_cast<std::size_t>(id >> 32)];
  const char* in = block.data.get() + (id & 0xFFFFFFFFu);
  std::size_t length = 0;
  unsigned shift = 0;
  while (true) {
    const auto byte = static_cast<unsigned char>(*in++);
    length |= static_cast<std::size_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) break;
    shift += 7;
  }
  return std::string_view(in, length);
}

}  // namespace morwick::spreadsheet
