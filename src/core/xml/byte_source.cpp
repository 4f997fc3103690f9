#include "byte_source.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "utf8_path.hpp"

namespace morwick {
namespace {

// errno is a C library code on every system, Windows included: generic, not the system's own.
std::system_error system_failure(int error_number) { return {error_number, std::generic_category()}; }

}  // namespace

void ByteSource::rewind() { throw std::logic_error("this byte source cannot start again"); }

FileByteSource::FileByteSource(const std::filesystem::path& path) {
  errno = 0;
#ifdef _WIN32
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

void FileByteSource::rewind() {
  errno = 0;
  if (std::fseek(file_, 0, SEEK_SET) != 0) throw system_failure(errno != 0 ? errno : EIO);
  std::clearerr(file_);
}

std::size_t MemoryByteSource::read(char* buffer, std::size_t size) {
  const std::size_t count = std::min(size, bytes_.size() - position_);
  std::memcpy(buffer, bytes_.data() + position_, count);
  position_ += count;
  return count;
}

}  // namespace morwick
