// Where the bytes of one XML document come from. The scanner reads through this seam
// only, so documents inside archives can be read later without unpacking them to disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace morwick {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to size bytes into buffer; returns 0 at the end of the document.
  // Throws std::runtime_error with the system's description when reading fails.
  virtual std::size_t read(char* buffer, std::size_t size) = 0;

  // Whether rewind() can start the document again. A reader that may give up part way
  // (the plain-document scanner) is only tried on such sources.
  virtual bool rewindable() const { return false; }
  // Starts the document again from its first byte. Throws like read().
  virtual void rewind();

  // The document's size in bytes, where it is known without reading it.
  virtual std::optional<std::uint64_t> known_size() const { return std::nullopt; }
  // The bytes this source makes by work of its own as it is read (an archive member it
  // inflates), as declared; 0 where reading is only a copy. Such a source is worth reading
  // ahead on another thread.
  virtual std::uint64_t costly_read_bytes() const { return 0; }

  // A new source over the same document that starts at offset, for another thread to
  // read a part of it; null where this source cannot give one. Throws like read().
  virtual std::unique_ptr<ByteSource> open_at(std::uint64_t /*offset*/) const { return nullptr; }
};

// A document in a file, read straight into the caller's buffer: one open, one status call
// (its size, which also tells where it ends without another read), the reads and one close.
class FileByteSource : public ByteSource {
 public:
  // Throws std::runtime_error with the system's description when the file cannot be opened.
  explicit FileByteSource(const std::filesystem::path& path);
  ~FileByteSource() override;
  FileByteSource(const FileByteSource&) = delete;
  FileByteSource& operator=(const FileByteSource&) = delete;

  std::size_t read(char* buffer, std::size_t size) override;
  bool rewindable() const override { return true; }
  void rewind() override;
  std::optional<std::uint64_t> known_size() const override { return size_; }
  std::unique_ptr<ByteSource> open_at(std::uint64_t offset) const override;

 private:
  void _seek(std::uint64_t offset);

#ifdef _WIN32
  // The name as text (a path object would also hold each of its components), for open_at.
  std::filesystem::path::string_type path_;
#endif
  int descriptor_ = -1;
  std::optional<std::uint64_t> size_;  // a regular file's size when it was opened
  std::uint64_t position_ = 0;
  bool ended_ = false;  // the last read reached the end: the next needs no system call
};

// A document held in memory (tests and fuzzing).
class MemoryByteSource : public ByteSource {
 public:
  explicit MemoryByteSource(std::string bytes) : bytes_(std::move(bytes)) {}
  std::size_t read(char* buffer, std::size_t size) override;
  bool rewindable() const override { return true; }
  void rewind() override { position_ = 0; }
  std::optional<std::uint64_t> known_size() const override { return bytes_.size(); }
  std::unique_ptr<ByteSource> open_at(std::uint64_t offset) const override;

 private:
  std::string bytes_;
  std::size_t position_ = 0;
};

}  // namespace morwick
