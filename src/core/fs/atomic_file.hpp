// Files in the results folder are never left torn: each is written under a temporary
// name in its destination's folder and renamed into place only when complete.
#pragma once

#include <filesystem>
#ifdef _WIN32
#include <fstream>
#endif
#include <string>
#include <string_view>

namespace morwick {

// A temporary path beside a destination (a short name of temporary_names' pattern, so
// any destination name that fits leaves room for it). Removes the temporary file on destruction
// unless commit() has renamed it into place.
class TemporarySibling {
 public:
  explicit TemporarySibling(const std::filesystem::path& destination);
  ~TemporarySibling();
  TemporarySibling(const TemporarySibling&) = delete;
  TemporarySibling& operator=(const TemporarySibling&) = delete;

  const std::filesystem::path& path() const { return temporary_; }

  // Renames the temporary file over the destination, also over a read-only one.
  // Throws std::filesystem::filesystem_error.
  void commit();

 private:
  std::filesystem::path destination_;
  std::filesystem::path temporary_;
  bool committed_ = false;
};

// A rename would quietly replace a read-only file on POSIX systems; a destination whose
// owner may not write to it is refused as it would be on Windows (also for root).
// Throws std::filesystem::filesystem_error (permission denied).
void throw_if_read_only(const std::filesystem::path& destination);

// Writes source's content, timestamps and permission bits into file (created or replaced
// in place; the caller gives a temporary path). Throws std::filesystem::filesystem_error.
void write_copy_of(const std::filesystem::path& source, const std::filesystem::path& file);

// Copies content, timestamps and permission bits, replacing an existing destination, also
// a read-only one (an earlier copy that kept a read-only source's permission bits).
// Throws std::filesystem::filesystem_error; the destination is then unchanged.
void copy_file_preserving(const std::filesystem::path& source, const std::filesystem::path& destination);

// Writes content as the whole new file at destination: through a temporary file in the same
// folder, on disk before it is renamed into place. A read-only destination is refused as above.
// Throws std::filesystem::filesystem_error; the earlier file is then unchanged.
void write_file_atomically(const std::filesystem::path& destination, std::string_view content);

// The same for a content written in pieces, so that it need not be held whole: nothing
// reaches the destination until commit, and a writer dropped before it leaves no file behind.
class AtomicFileWriter {
 public:
  // Throws as write_file_atomically does.
  explicit AtomicFileWriter(const std::filesystem::path& destination);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  void write(std::string_view piece);
  // On disk, then renamed into place.
  void commit();

 private:
  TemporarySibling temporary_;
#ifdef _WIN32
  std::ofstream out_;
#else
  int fd_ = -1;
#endif
};

}  // namespace morwick
