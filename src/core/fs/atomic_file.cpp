#include "atomic_file.hpp"

#include <atomic>
#include <cerrno>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <process.h>

#include <fstream>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "utf8_path.hpp"

namespace fs = std::filesystem;

namespace morwick {
namespace {

int process_id() {
#ifdef _WIN32
  return _getpid();
#else
  return static_cast<int>(getpid());
#endif
}

fs::path make_temporary_path(const fs::path& destination) {
  static std::atomic<unsigned long> counter{0};
  const std::string suffix = ".part-" + std::to_string(process_id()) + "-" + std::to_string(++counter);
  fs::path name = destination.filename();
  name += path_from_utf8(suffix);
  return destination.parent_path() / (fs::path(".") += name);
}

void copy_timestamps(const fs::path& source, const fs::path& destination) {
#ifdef _WIN32
  fs::last_write_time(destination, fs::last_write_time(source));
#else
  struct stat status {};
  if (::stat(source.c_str(), &status) != 0) {
    throw fs::filesystem_error("cannot read timestamps", source, std::error_code(errno, std::generic_category()));
  }
  const struct timespec times[2] = {status.st_atim, status.st_mtim};
  if (::utimensat(AT_FDCWD, destination.c_str(), times, 0) != 0) {
    throw fs::filesystem_error("cannot set timestamps", destination, std::error_code(errno, std::generic_category()));
  }
#endif
}

[[noreturn]] void throw_write_failure(const char* what, const fs::path& path, int error) {
  throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

void write_whole_file(const fs::path& path, std::string_view content) {
#ifdef _WIN32
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw_write_failure("cannot create the file", path, errno ? errno : EIO);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  out.close();
  if (!out) throw_write_failure("cannot write the file", path, errno ? errno : EIO);
#else
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw_write_failure("cannot create the file", path, errno);
  std::size_t written = 0;
  while (written < content.size()) {
    const ssize_t count = ::write(fd, content.data() + written, content.size() - written);
    if (count < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      throw_write_failure("cannot write the file", path, error);
    }
    written += static_cast<std::size_t>(count);
  }
  // On disk before the rename, so that even a crash leaves the earlier file or the new one.
  if (::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    throw_write_failure("cannot write the file", path, error);
  }
  if (::close(fd) != 0) throw_write_failure("cannot write the file", path, errno);
#endif
}

}  // namespace

TemporarySibling::TemporarySibling(const fs::path& destination)
    : destination_(destination), temporary_(make_temporary_path(destination)) {}

TemporarySibling::~TemporarySibling() {
  if (!committed_) {
    std::error_code ignored;
    fs::remove(temporary_, ignored);
  }
}

void TemporarySibling::commit() {
  fs::rename(temporary_, destination_);
  committed_ = true;
}

void throw_if_read_only(const fs::path& destination) {
  std::error_code ec;
  const fs::file_status status = fs::status(destination, ec);
  if (ec || !fs::exists(status)) return;  // nothing there to protect
  if ((status.permissions() & fs::perms::owner_write) == fs::perms::none) {
    throw fs::filesystem_error("destination is read-only", destination,
                               std::make_error_code(std::errc::permission_denied));
  }
}

void copy_file_preserving(const fs::path& source, const fs::path& destination) {
  throw_if_read_only(destination);
  TemporarySibling temporary(destination);
  fs::copy_file(source, temporary.path(), fs::copy_options::overwrite_existing);
  copy_timestamps(source, temporary.path());
  fs::permissions(temporary.path(), fs::status(source).permissions(), fs::perm_options::replace);
  temporary.commit();
}

void write_file_atomically(const fs::path& destination, std::string_view content) {
  throw_if_read_only(destination);
  TemporarySibling temporary(destination);
  write_whole_file(temporary.path(), content);
  temporary.commit();
}

std::string describe_failure(const std::exception& failure) {
  if (const auto* fs_failure = dynamic_cast<const fs::filesystem_error*>(&failure)) {
    return fs_failure->code().message();
  }
  return failure.what();
}

}  // namespace morwick
