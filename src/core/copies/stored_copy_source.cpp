/*
 * Turns a stored item into a CopySource, the key, size and writer that RunCopier works with. A
 * plain file gets the source of the file itself. A member of an archive gets a key built on the
 * archive's own, and a writer that inflates it block by block through the shared reader, then sets
 * the recorded time.
 */
#include "copies/stored_copy_source.hpp"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

#include "platform/utf8_path.hpp"

namespace fs = std::filesystem;

namespace morwick {
namespace {

[[noreturn]] void throw_write_failure(const char* what, const fs::path& file) {
  // errno is the C library's code on every system, Windows included.
  throw fs::filesystem_error(what, file, std::error_code(errno != 0 ? errno : EIO, std::generic_category()));
}

// Writes the member's inflated bytes and its recorded modification time into a new file.
void write_member(const StoredItem& member, const fs::path& file, ArchiveReader& archives) {
  {
    // Opened before the output, so that a member that cannot be opened leaves no file behind.
    const auto source = archives.open(member);
    // errno is cleared before each step that may fail, so that throw_write_failure reports this
    // step's code, or EIO when none was set, and not a stale one.
    errno = 0;
#ifdef _WIN32
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(_wfopen(system_path(file).c_str(), L"wb"), &std::fclose);
#else
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(file.c_str(), "wb"), &std::fclose);
#endif
    if (!out) throw_write_failure("cannot create the file", file);
    std::vector<char> block(1 << 20);
    while (const std::size_t got = source->read(block.data(), block.size())) {
      errno = 0;
      if (std::fwrite(block.data(), 1, got, out.get()) != got) throw_write_failure("cannot write the file", file);
    }
    errno = 0;
    if (std::fflush(out.get()) != 0) throw_write_failure("cannot write the file", file);
    errno = 0;
    // release() hands the stream over, so that the deleter does not close it a second time. The
    // close is checked because it can report a failed write.
    if (std::fclose(out.release()) != 0) throw_write_failure("cannot write the file", file);
  }
  // Set only after the stream is closed, since a later write would change the modification time
  // again.
  const auto modified = std::chrono::system_clock::from_time_t(archives.modification_time(member));
  fs::last_write_time(system_path(file), std::chrono::file_clock::from_sys(modified));
}

}  // namespace

CopySource stored_copy_source(const StoredItem& item, const std::shared_ptr<ArchiveReader>& archives) {
  CopySource archive = file_copy_source_of(item.file);
  if (!item.in_archive()) return archive;
  // The outermost archive's state and the way through it name the member's bytes.
  CopySource member;
  // The prefix keeps a member's key apart from its archive's. Step 0 with path a.xml adds
  // ":0:a.xml", so equal paths at different indexes stay distinct. A changed archive changes the
  // key of every member.
  member.key = "member:" + archive.key;
  for (const ArchiveStep& step : item.steps) member.key += ":" + std::to_string(step.index) + ":" + step.path;
  member.size = archives->size(item);
  // item is held by reference, while the shared pointer is copied and keeps the reader alive as
  // long as the source.
  member.write_to = [&item, archives](const fs::path& file) { write_member(item, file, *archives); };
  return member;
}

}  // namespace morwick
