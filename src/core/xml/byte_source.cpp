#include "xml/byte_source.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/utf8_path.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace morwick {
namespace {

// errno is a C library code on every system, Windows included: generic, not the system's own.
std::system_error system_failure(int error_number) { return {error_number, std::generic_category()}; }

// The most one read call is asked for: what Windows' count (an unsigned int) and a
// signed result hold, a whole number of pages.
constexpr std::size_t kLargestRead = std::size_t{1} << 30;

}  // namespace

void ByteSource::rewind() { throw std::logic_error("this byte source cannot start again"); }

FileByteSource::FileByteSource(const std::filesystem::path& path) {
  errno = 0;
#ifdef _WIN32
  path_ = path.native();
  descriptor_ = _wopen(system_path(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT | _O_SEQUENTIAL);
#else
  descriptor_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
#endif
  if (descriptor_ < 0) throw system_failure(errno != 0 ? errno : EIO);
    // Only a regular file's size says where it ends; a pipe or a device is read to its end.
#ifdef _WIN32
  struct _stat64 status {};
  const bool known = _fstat64(descriptor_, &status) == 0 && (status.st_mode & _S_IFMT) == _S_IFREG;
#else
  struct stat status {};
  const bool known = fstat(descriptor_, &status) == 0 && S_ISREG(status.st_mode);
#endif
  if (known && status.st_size >= 0) size_ = static_cast<std::uint64_t>(status.st_size);
}

FileByteSource::~FileByteSource() {
  if (descriptor_ >= 0) {
#ifdef _WIN32
    _close(descriptor_);
#else
    ::close(descriptor_);
#endif
  }
}

std::size_t FileByteSource::read(char* buffer, std::size_t size) {
  if (ended_ || size == 0) return 0;
  // One call takes at most what its count type holds; the caller asks again for the rest.
  const std::size_t wanted = std::min<std::size_t>(size, kLargestRead);
  for (;;) {
    errno = 0;
#ifdef _WIN32
    const int count = _read(descriptor_, buffer, static_cast<unsigned>(wanted));
#else
    const ssize_t count = ::read(descriptor_, buffer, wanted);
#endif
    if (count < 0) {
      if (errno == EINTR) continue;
      throw system_failure(errno != 0 ? errno : EIO);
    }
    const auto got = static_cast<std::size_t>(count);
    position_ += got;
    // A regular file gives less than asked only at its end. Where that end is the size it
    // had when opened, the next read would return nothing: it is spared. A file that grew
    // meanwhile is read on to its new end.
    if (got == 0 || (got < wanted && size_ && position_ == *size_)) ended_ = true;
    return got;
  }
}

void FileByteSource::rewind() { _seek(0); }

void FileByteSource::_seek(std::uint64_t offset) {
  errno = 0;
#ifdef _WIN32
  const bool failed = _lseeki64(descriptor_, static_cast<__int64>(offset), SEEK_SET) < 0;
#else
  const bool failed = lseek(descriptor_, static_cast<off_t>(offset), SEEK_SET) < 0;
#endif
  if (failed) throw system_failure(errno != 0 ? errno : EIO);
  position_ = offset;
  ended_ = false;
}

// The file is opened again, for a position of its own. Windows keeps an open file from
// being replaced, so its name still leads to it; elsewhere the name may by now lead to
// another file, and the open file itself is opened again instead.
std::unique_ptr<ByteSource> FileByteSource::open_at(std::uint64_t offset) const {
#ifdef _WIN32
  auto part = std::make_unique<FileByteSource>(std::filesystem::path(path_));
#else
  auto part = std::make_unique<FileByteSource>("/proc/self/fd/" + std::to_string(descriptor_));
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
