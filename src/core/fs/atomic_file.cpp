/*
 * Writes files so that a destination shows either its earlier content or the whole new one.
 * TemporarySibling picks a temporary name in the destination's folder, the content is written
 * there, and commit renames it into place; without a commit its destructor removes the temporary
 * file. Copies go through write_copy_of, which also carries over times and permissions, and new
 * content goes through AtomicFileWriter, which refuses a read-only destination.
 */
#include "fs/atomic_file.hpp"

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include <fstream>
#else
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "fs/temporary_names.hpp"
#include "platform/utf8_path.hpp"

namespace fs = std::filesystem;

namespace morwick {
namespace {

// In the same folder as the destination, because a rename replaces a file in one step only within
// one file system.
fs::path make_temporary_path(const fs::path& destination) {
  return destination.parent_path() / path_from_utf8(make_temporary_name());
}

#ifdef _WIN32
[[noreturn]] void throw_last_windows_error(const char* what, const fs::path& path) {
  throw fs::filesystem_error(what, path, std::error_code(static_cast<int>(GetLastError()), std::system_category()));
}

// A handle that reads or sets a file's times; closed on every path.
class TimesHandle {
 public:
  // Full sharing lets the open succeed beside other users of the file that allow it.
  // FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened as well.
  TimesHandle(const fs::path& path, DWORD access)
      : handle_(CreateFileW(system_path(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)) {
    if (handle_ == INVALID_HANDLE_VALUE) throw_last_windows_error("cannot open the file for its timestamps", path);
  }
  ~TimesHandle() { CloseHandle(handle_); }
  TimesHandle(const TimesHandle&) = delete;
  TimesHandle& operator=(const TimesHandle&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};
#endif

void copy_timestamps(const fs::path& source, const fs::path& destination) {
#ifdef _WIN32
  // libstdc++'s last_write_time goes through stat on Windows and keeps whole seconds only;
  // the handles carry the full 100 ns times, the creation time too.
  FILETIME created{}, accessed{}, written{};
  // The temporary handle lives until the end of the condition, so the source is closed again
  // before the destination is opened.
  if (!GetFileTime(TimesHandle(source, FILE_READ_ATTRIBUTES).get(), &created, &accessed, &written)) {
    throw_last_windows_error("cannot read timestamps", source);
  }
  if (!SetFileTime(TimesHandle(destination, FILE_WRITE_ATTRIBUTES).get(), &created, &accessed, &written)) {
    throw_last_windows_error("cannot set timestamps", destination);
  }
#else
  struct stat status {};
  if (::stat(source.c_str(), &status) != 0) {
    throw fs::filesystem_error("cannot read timestamps", source, std::error_code(errno, std::generic_category()));
  }
  // utimensat takes the access time first and the modification time second.
  const struct timespec times[2] = {status.st_atim, status.st_mtim};
  if (::utimensat(AT_FDCWD, destination.c_str(), times, 0) != 0) {
    throw fs::filesystem_error("cannot set timestamps", destination, std::error_code(errno, std::generic_category()));
  }
#endif
}

[[noreturn]] void throw_write_failure(const char* what, const fs::path& path, int error) {
  throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

#ifdef _WIN32
void copy_content(const fs::path& source, const fs::path& file) {
  fs::copy_file(system_path(source), system_path(file), fs::copy_options::overwrite_existing);
}
#else
// An open file descriptor, closed on every path out.
class FileDescriptor {
 public:
  // Takes ownership of fd. A negative one is accepted, so that the caller can test get() after a
  // failed open.
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Closes now: a failed close may be the first report of a failed write.
  int close() { return ::close(std::exchange(fd_, -1)); }

 private:
  int fd_;
};

// The library's copy_file reports a full disk as "Input/output error" once it has fallen
// back to stream copying; this copy keeps the system's own error ("No space left on device").
void copy_content(const fs::path& source, const fs::path& file) {
  FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) throw_write_failure("cannot open the source", source, errno);
  // Only the owner can read the file while it is being filled; write_copy_of sets the source's
  // permissions afterwards.
  FileDescriptor out(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (out.get() < 0) throw_write_failure("cannot create the file", file, errno);
  constexpr std::size_t kChunk = std::size_t{1} << 30;
  bool use_sendfile = true;
  std::vector<char> buffer;
  for (;;) {
    ssize_t count = -1;
    if (use_sendfile) {
      // With a null offset sendfile moves the source's own position, so a later fall back to read
      // goes on from where it stopped. One call may send less than kChunk, and the loop asks
      // again.
      count = ::sendfile(out.get(), in.get(), nullptr, kChunk);
      if (count < 0 && (errno == EINVAL || errno == ENOSYS)) {
        use_sendfile = false;  // a file system without it: plain reads and writes
        continue;
      }
    } else {
      buffer.resize(std::size_t{1} << 20);
      count = ::read(in.get(), buffer.data(), buffer.size());
      // write may take only part of the block, so the rest is offered again. An interrupted call
      // adds nothing to written and is repeated.
      for (ssize_t written = 0; count > 0 && written < count;) {
        const ssize_t n = ::write(out.get(), buffer.data() + written, static_cast<std::size_t>(count - written));
        if (n < 0 && errno != EINTR) throw_write_failure("cannot write the file", file, errno);
        if (n > 0) written += n;
      }
    }
    // Both sendfile and read return 0 at the end of the source, and an empty source ends here at
    // once.
    if (count == 0) break;
    if (count < 0 && errno != EINTR) throw_write_failure("cannot copy the file", file, errno);
  }
  // Closed by hand because the destructor ignores the result of its close.
  if (out.close() != 0) throw_write_failure("cannot write the file", file, errno);
}
#endif

}  // namespace

// Only chooses the name; the file comes into being when the caller writes to temporary_.
TemporarySibling::TemporarySibling(const fs::path& destination)
    : destination_(destination), temporary_(make_temporary_path(destination)) {}

// Errors are ignored, since a destructor must not throw and the file may never have been created.
TemporarySibling::~TemporarySibling() {
  if (!committed_) {
    std::error_code ignored;
    fs::remove(system_path(temporary_), ignored);
  }
}

void TemporarySibling::commit() {
#ifdef _WIN32
  // Windows refuses to rename over a read-only file, which POSIX systems replace.
  std::error_code ec;
  // symlink_status looks at the name itself, as the rename replaces a link and not the file it
  // points to.
  const fs::file_status status = fs::symlink_status(system_path(destination_), ec);
  if (!ec && fs::is_regular_file(status) && (status.permissions() & fs::perms::owner_write) == fs::perms::none) {
    fs::permissions(system_path(destination_), fs::perms::owner_write, fs::perm_options::add);
  }
#endif
  fs::rename(system_path(temporary_), system_path(destination_));
  // Reached only when the rename succeeded; after a failure the destructor still removes the
  // temporary file.
  committed_ = true;
}

// Follows symbolic links and looks at the owner's write bit alone. AtomicFileWriter calls it;
// copy_file_preserving does not, and so replaces a read-only file.
void throw_if_read_only(const fs::path& destination) {
  std::error_code ec;
  const fs::file_status status = fs::status(system_path(destination), ec);
  if (ec || !fs::exists(status)) return;  // nothing there to protect
  if ((status.permissions() & fs::perms::owner_write) == fs::perms::none) {
    throw fs::filesystem_error("destination is read-only", destination,
                               std::make_error_code(std::errc::permission_denied));
  }
}

// The times follow the content, since writing would change the modification time. The permissions
// come last, and setting them leaves that time alone.
void write_copy_of(const fs::path& source, const fs::path& file) {
  copy_content(source, file);
  copy_timestamps(source, file);
  fs::permissions(system_path(file), fs::status(system_path(source)).permissions(), fs::perm_options::replace);
}

void copy_file_preserving(const fs::path& source, const fs::path& destination) {
  TemporarySibling temporary(destination);
  write_copy_of(source, temporary.path());
  temporary.commit();
}

// The comma operator runs the check before temporary_ is built, so a read-only destination is
// refused before anything is created.
AtomicFileWriter::AtomicFileWriter(const fs::path& destination)
    : temporary_((throw_if_read_only(destination), destination)) {
#ifdef _WIN32
  out_.open(system_path(temporary_.path()), std::ios::binary | std::ios::trunc);
  if (!out_) throw_write_failure("cannot create the file", temporary_.path(), errno ? errno : EIO);
#else
  // 0666 is narrowed by the process's umask, which gives the permissions of an ordinary new file
  // rather than those of the file replaced.
  fd_ = ::open(temporary_.path().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) throw_write_failure("cannot create the file", temporary_.path(), errno);
#endif
}

// Closes the descriptor when commit was not reached. This body runs before temporary_ is
// destroyed, so the file is closed before it is removed.
AtomicFileWriter::~AtomicFileWriter() {
#ifndef _WIN32
  if (fd_ >= 0) ::close(fd_);
#endif
}

// May be called several times, each piece following the last. On POSIX the loop covers partial and
// interrupted writes, and an empty piece writes nothing.
void AtomicFileWriter::write(std::string_view piece) {
#ifdef _WIN32
  out_.write(piece.data(), static_cast<std::streamsize>(piece.size()));
  if (!out_) throw_write_failure("cannot write the file", temporary_.path(), errno ? errno : EIO);
#else
  std::size_t written = 0;
  while (written < piece.size()) {
    const ssize_t count = ::write(fd_, piece.data() + written, piece.size() - written);
    if (count < 0) {
      if (errno == EINTR) continue;
      throw_write_failure("cannot write the file", temporary_.path(), errno);
    }
    written += static_cast<std::size_t>(count);
  }
#endif
}

void AtomicFileWriter::commit() {
#ifdef _WIN32
  // Closing flushes what the stream still buffers, so a failure can first appear here.
  out_.close();
  if (!out_) throw_write_failure("cannot write the file", temporary_.path(), errno ? errno : EIO);
#else
  // On disk before the rename, so that even a crash leaves the earlier file or the new one.
  if (::fsync(fd_) != 0) throw_write_failure("cannot write the file", temporary_.path(), errno);
  // fd_ is given up before the close, so that the destructor does not close the same number again
  // even when this close fails.
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) throw_write_failure("cannot write the file", temporary_.path(), errno);
#endif
  // Comes after the close, since Windows would refuse to rename a file that the stream still holds
  // open.
  temporary_.commit();
}

// An exception from any step before the rename leaves the destination as it was.
void write_file_atomically(const fs::path& destination, std::string_view content) {
  AtomicFileWriter writer(destination);
  writer.write(content);
  writer.commit();
}

}  // namespace morwick
