// The copies of one run, with each source's bytes stored once: a file holding many numbers
// is copied under many names, and every copy after the first is a hard link to the first
// where the file system allows it. Every copy goes through a temporary name, and so does a link
// that replaces a file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/file_identity.hpp"

namespace morwick {

// The bytes of a copy and where they come from: a file, or anything else that can write
// them (a member of an archive).
struct CopySource {
  // Sources with the same key hold the same bytes within a run, so that a later copy may be
  // a link to the first. Empty: the copy is never a link.
  std::string key;
  std::uintmax_t size = 0;
  // Writes the whole content, with whatever a copy keeps (times, permission bits), into a
  // new file at the given temporary path. Throws on failure.
  std::function<void(const std::filesystem::path& file)> write_to;
};

// A source file, keyed by its identity and state (device, inode, size, modification time).
// Throws std::filesystem::filesystem_error (no_such_file_or_directory when it is gone).
CopySource file_copy_source(const std::filesystem::path& file);
// The same for a file named by UTF-8 text that stays as it is while the source is used: the
// source refers to the text rather than holding a copy (a round holds a source for each of
// thousands of documents).
CopySource file_copy_source_of(const std::string& utf8_file);

class RunCopier {
 public:
  // Writes destination from source, replacing what is there (also a read-only file): a hard
  // link to this run's first copy of the same key when the folder takes links and that copy
  // is unchanged, else a real copy, which then serves as the first copy. Returns the file as
  // written (zeros when it could not be examined). Throws std::filesystem::filesystem_error;
  // destination is then unchanged.
  FileFacts copy(const CopySource& source, const std::filesystem::path& destination);

  // Takes the file named name in folder, which already holds source's bytes (left as it is by
  // this run) and is as copy_now says, as the first copy of its key, so that later copies of
  // the same source may link to it. Looked at only when the copier is next asked for a copy
  // or for the bytes copies need (a re-run that writes nothing never does): source and name
  // must stay as they are until then.
  void adopt(const CopySource& source, const std::filesystem::path& folder, std::string_view name,
             const FileFacts& copy_now);

  // Whether the run still has copies to write (so until told otherwise): one that has none needs
  // no first copies, and adopts none (a re-run with nothing changed leaves every copy).
  void expect_copies(bool expected) { copies_expected_ = expected; }

  // The bytes that copies of sources into folder will add to the disk, each rounded up to a
  // whole block: where folder takes links, a key already copied in this run or met earlier
  // in the list adds nothing.
  std::uintmax_t bytes_needed(const std::vector<CopySource>& sources, const std::filesystem::path& folder);

  // Whether folder takes hard links: tried once per folder on two temporary files. FAT and
  // exFAT, some network shares, and a folder that cannot be written to do not.
  bool links_work_in(const std::filesystem::path& folder);

 private:
  std::optional<FileFacts> _link_to_first_copy(const std::string& key, const std::filesystem::path& destination);
  // Takes the files adopted since last asked as first copies (the first of each key wins).
  void _take_adopted();

  struct FirstCopy {
    std::filesystem::path::string_type path;  // the text alone, as for a source
    FileFacts facts;                          // as written: a link is made only while they hold
  };
  std::unordered_map<std::string, FirstCopy> first_copies_;
  struct Adopted {
    const CopySource* source;
    std::size_t folder;  // in adopted_folders_
    std::string_view name;
    FileFacts facts;
  };
  std::vector<Adopted> adopted_;
  bool copies_expected_ = true;
  std::vector<std::filesystem::path> adopted_folders_;
  std::map<std::filesystem::path, bool> links_work_;
};

}  // namespace morwick
