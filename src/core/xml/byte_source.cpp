#include "xml/byte_source.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/utf8_path.hpp"

#include <sys/stat.h>

namespace morwick {
namespace {

// errno is a C library code on every system, Windows included: generic, not the system's own.
std::system_error system_failure(int error_number) { return {error_number, std::generic_category()}; }

}  // namespace

void ByteSource::rewind() { throw std::logic_error("this byte source cannot start again"); }

FileByteSource::FileByteSource(const std::filesystem::path& path) {
  errno = 0;
#ifdef _WIN32
  path_ = path.native();
  file_ = _wfopen(system_path(path).c_str(), L"rb");
#else
  file_ = std::fopen(path.c_str(), "rb");
#endif
  if (file_ == nullptr) throw system_failure(errno != 0 ? errno : EIO);
  // Callers read large blocks; a stdio buffer in between would only add a copy.
  std::setvbuf(file_, nullptr, _IONBF, 0);
}

FileByteSource::~FileByteSource() {
  if (file_ != nullptr) std::fclose(file_);
}

std::size_t FileByteSource::read(char* buffer, std::size_t size) {
  errno = 0;
  const std::size_t count = std::fread(buffer, 1, size, file_);
  if (count < size && std::ferror(file_)) throw system_failure(errno != 0 ? errno : EIO);
  return count;
}

void FileByteSource::rewind() { _seek(0); }

void FileByteSource::_seek(std::uint64_t offset) {
  errno = 0;
#ifdef _WIN32
  const int failed = _fseeki64(file_, static_cast<__int64>(offset), SEEK_SET);
#else
  const int failed = fseeko(file_, static_cast<off_t>(offset), SEEK_SET);
#endif
  if (failed != 0) throw system_failure(errno != 0 ? errno : EIO);
  std::clearerr(file_);
}

std::optional<std::uint64_t> FileByteSource::known_size() const {
#ifdef _WIN32
  struct _stat64 status {};
  if (_fstat64(_fileno(file_), &status) != 0) return std::nullopt;
#else
  struct stat status {};
  if (fstat(fileno(file_), &status) != 0) return std::nullopt;
#endif
  if (status.st_size < 0) return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size);
}

// The file is opened again, for a position of its own. Windows keeps an open file from
// being replaced, so its name still leads to it; elsewhere the name may by now lead to
// another file, and the open file itself is opened again instead.
std::unique_ptr<ByteSource> FileByteSource::open_at(std::uint64_t offset) const {
#ifdef _WIN32
  auto part = std::make_unique<FileByteSource>(std::filesystem::path(path_));
#else
  auto part = std::make_unique<FileByteSource>("/proc/self/fd/" + std::to_string(fileno(file_)));
#endif
  part->_seek(offset);
  return part;
}

std::unique_ptr<ByteSource> MemoryByteSource::open_at(std::uint64_t offset) const {
  return std::make_unique<MemoryByteSource>(bytes_.substr(std::min<std::size_t>(offset, bytes_.size())));
}

std::size_t MemoryByteSource::read(char* buffer, std::size_t size) {
  const std::size_t count = std::min(size, bytes_.size() - position_);
  std::memcpy(buffer, bytes_.data() + position_, count);
  position_ += count;
  return count;
}

}  // namespace morwick
