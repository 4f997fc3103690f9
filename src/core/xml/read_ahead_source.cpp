/*
 * Blocks circulate between two threads: the background thread takes an empty one from free_, fills
 * it from inner_ and queues it in filled_, and the reader copies it out and hands it back. One
 * mutex guards both queues and the end, failure and stop flags, while copying and inner reads run
 * outside it. A restart must join the old thread before resetting this state, which _start and
 * _end_with touch without locking.
 */
#include "xml/read_ahead_source.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

namespace morwick {

ReadAheadSource::ReadAheadSource(ByteSource& inner, std::size_t block_bytes, std::size_t blocks)
    : inner_(inner),
      block_bytes_(std::max<std::size_t>(block_bytes, 1)),
      block_count_(std::max<std::size_t>(blocks, 1)) {
  _start();
}

ReadAheadSource::~ReadAheadSource() { _stop(); }

std::size_t ReadAheadSource::read(char* buffer, std::size_t size) {
  std::size_t copied = 0;
  while (copied < size) {
    // With 3 bytes left in the block and 10 asked for, a read returns 3 if no other block is
    // ready; it waits only while it has nothing to return.
    if (current_at_ == current_.filled) {
      // Bytes already copied go out now, not after a wait, nor lost to a failure: the end or
      // a failure shows on the next call.
      if (copied > 0 && !_block_is_waiting()) break;
      if (!_take_next()) break;
    }
    const std::size_t count = std::min(size - copied, current_.filled - current_at_);
    std::memcpy(buffer + copied, current_.bytes.data() + current_at_, count);
    current_at_ += count;
    copied += count;
  }
  return copied;
}

void ReadAheadSource::rewind() {
  _stop();
  try {
    inner_.rewind();
  } catch (...) {
    _end_with(std::current_exception());
    throw;
  }
  _start();
}

void ReadAheadSource::_start() {
  try {
    free_.clear();
    filled_.clear();
    for (std::size_t i = 0; i < block_count_; ++i) free_.push_back(Block{std::vector<char>(block_bytes_), 0});
    current_ = Block{};
    current_at_ = 0;
    inner_ended_ = false;
    failure_ = nullptr;
    stopping_ = false;
    thread_ = std::thread([this] { _read_ahead(); });
  } catch (...) {
    _end_with(std::current_exception());
    throw;
  }
}

void ReadAheadSource::_end_with(std::exception_ptr failure) {
  filled_.clear();
  current_ = Block{};
  current_at_ = 0;
  failure_ = std::move(failure);
  inner_ended_ = true;
}

void ReadAheadSource::_stop() {
  // A thread that ran to its end is still joinable and must be joined before thread_ is assigned
  // again, or the program terminates.
  if (!thread_.joinable()) return;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  block_freed_.notify_all();
  thread_.join();
}

void ReadAheadSource::_read_ahead() {
  for (;;) {
    Block block;
    {
      std::unique_lock lock(mutex_);
      block_freed_.wait(lock, [this] { return stopping_ || !free_.empty(); });
      // Checked only between blocks, so _stop waits for the block being filled.
      if (stopping_) return;
      block = std::move(free_.front());
      free_.pop_front();
    }
    std::exception_ptr failure;
    bool ended = false;
    block.filled = 0;
    try {
      while (block.filled < block.bytes.size()) {
        const std::size_t count = inner_.read(block.bytes.data() + block.filled, block.bytes.size() - block.filled);
        if (count == 0) {
          ended = true;
          break;
        }
        block.filled += count;
      }
    } catch (...) {
      failure = std::current_exception();
    }
    {
      const std::lock_guard lock(mutex_);
      // A partly filled block goes out before the end or failure is seen.
      if (block.filled > 0) filled_.push_back(std::move(block));
      if (failure) failure_ = failure;
      inner_ended_ = ended || failure;
    }
    block_filled_.notify_one();
    if (ended || failure) return;
  }
}

bool ReadAheadSource::_block_is_waiting() {
  const std::lock_guard lock(mutex_);
  return !filled_.empty();
}

bool ReadAheadSource::_take_next() {
  std::unique_lock lock(mutex_);
  // The empty placeholder has size 0 and block_bytes_ is at least 1, so only real blocks go back.
  // This must precede the wait: with a single block, both threads would otherwise wait forever.
  if (current_.bytes.size() == block_bytes_) {
    free_.push_back(std::move(current_));
    block_freed_.notify_one();
  }
  current_ = Block{};
  current_at_ = 0;
  block_filled_.wait(lock, [this] { return !filled_.empty() || inner_ended_; });
  if (filled_.empty()) {
    if (failure_) std::rethrow_exception(failure_);
    return false;
  }
  current_ = std::move(filled_.front());
  filled_.pop_front();
  return true;
}

}  // namespace morwick
