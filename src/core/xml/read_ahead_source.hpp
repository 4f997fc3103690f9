// A byte source read ahead on a thread of its own: while the reader works through one block,
// the next ones are being made. Worth it where making the bytes is work (inflating an archive
// member), so that the inflating and the reading share two cores instead of taking turns.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "xml/byte_source.hpp"

namespace morwick {

// A source whose bytes are made by work of this size or more is read ahead when a second
// thread may be used: below it, starting a thread costs more than the overlap gains.
constexpr std::uint64_t kReadAheadMinBytes = 32 * 1024 * 1024;

class ReadAheadSource : public ByteSource {
 public:
  // inner must outlive this source and is read by its thread only, until this source is
  // destroyed or rewound. A failure of inner is thrown by read() where it happened: after
  // every byte inner gave before it.
  explicit ReadAheadSource(ByteSource& inner, std::size_t block_bytes = kBlockBytes, std::size_t blocks = kBlocks);
  ~ReadAheadSource() override;
  ReadAheadSource(const ReadAheadSource&) = delete;
  ReadAheadSource& operator=(const ReadAheadSource&) = delete;

  std::size_t read(char* buffer, std::size_t size) override;
  bool rewindable() const override { return inner_.rewindable(); }
  // Stops the thread, starts inner again and reads ahead from its first byte.
  void rewind() override;

 private:
  static constexpr std::size_t kBlockBytes = 1024 * 1024;
  static constexpr std::size_t kBlocks = 4;

  struct Block {
    std::vector<char> bytes;
    std::size_t filled = 0;
  };

  void _start();
  void _stop();
  // Nothing reads ahead any more (no thread): the reader gets failure from now on rather
  // than waiting for a block.
  void _end_with(std::exception_ptr failure);
  void _read_ahead();
  // Whether a filled block is there for the reader without waiting.
  bool _block_is_waiting();
  // Takes the next filled block for the reader; false at the end (after a failure: throws it).
  bool _take_next();

  ByteSource& inner_;
  std::size_t block_bytes_;
  std::size_t block_count_;

  std::mutex mutex_;
  std::condition_variable block_filled_;
  std::condition_variable block_freed_;
  std::deque<Block> free_;      // guarded by mutex_
  std::deque<Block> filled_;    // guarded by mutex_; in the order inner gave them
  bool inner_ended_ = false;    // guarded by mutex_; no block follows those filled
  std::exception_ptr failure_;  // guarded by mutex_; thrown once the filled blocks are read
  bool stopping_ = false;       // guarded by mutex_

  Block current_;  // the reader's own block
  std::size_t current_at_ = 0;
  std::thread thread_;
};

}  // namespace morwick
