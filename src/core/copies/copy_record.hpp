// The record a run keeps in its results folder of the copies in its two copy folders: each
// copy's name, the document it holds (by its place under the XML folder) and the names of its
// signatures' copies beside it. The next run reads it to give each document the names it had
// and never another document's.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_identity.hpp"
#include "text/caseless_text.hpp"
#include "text/text_arena.hpp"
#include "text/text_index.hpp"

namespace morwick {

inline constexpr std::string_view kCopyRecordName = ".morwick-copies";

// A file a run wrote: its name, the source it was written from (CopySource::key: the file's or
// archive's identity, size and modification time) and the file as written, so that the next run
// can tell a copy that still holds those bytes.
// The texts are views: of the texts the record keeps, or of what the run that made the copy
// keeps to its end.
struct RecordedFile {
  std::string_view name;
  std::string_view source;
  FileFacts written;

  friend bool operator==(const RecordedFile& a, const RecordedFile& b) {
    return a.name == b.name && a.source == b.source && same_file_state(a.written, b.written);
  }
};

struct RecordedCopy {
  RecordedFile copy;                     // the copy, under its name
  std::string_view document;             // the document's place under the XML folder
  std::vector<RecordedFile> signatures;  // its signatures' copies beside it

  std::string_view name() const { return copy.name; }
  friend bool operator==(const RecordedCopy&, const RecordedCopy&) = default;
};

class CopyRecord {
 public:
  enum class State { absent, damaged, read };

  // The record of results_directory: absent when there is none, damaged (and empty) when it
  // cannot be read or is not a record of this kind.
  static CopyRecord read(const std::filesystem::path& results_directory);
  // The record in its text form: one line per copy, fields separated by tabs, tabs, line
  // breaks and backslashes in a field escaped as in scan's output.
  static CopyRecord parse(std::string_view text);
  std::string text() const;

  // The text of a record of copies, each (folder, copy), given in pieces of whole lines to out
  // so that it need not be held whole: a line per copy, in order of folder and name, as text()
  // gives it. No two copies may share a folder and a name (letter case aside).
  using Copies = std::vector<std::pair<std::string_view, const RecordedCopy*>>;
  static void write_text_of(const Copies& copies, const std::function<void(std::string_view)>& out);

  State state() const { return state_; }
  std::size_t size() const;
  // The copy named name in folder (a copy folder's name), names compared without letter case.
  const RecordedCopy* find(std::string_view folder, std::string_view name) const;
  // Records copy in folder in place of the one of its name, if any. The record keeps its own
  // copy of the texts copy refers to.
  void set(std::string_view folder, const RecordedCopy& copy);
  // Every copy with its folder, in no particular order.
  Copies copies() const;

 private:
  class LineReader;  // a record's lines, read into it one at a time
  // One folder's entries, found by name without letter case. An entry stays where it is as
  // more are added (a deque grows at its ends), so that pointers to it stay valid.
  struct Folder {
    std::deque<RecordedCopy> entries;
    std::vector<std::size_t> hashes;  // of the entries' names (CaselessHash), for the index to grow
    TextIndex index;                  // of the entries' names, without letter case

    const RecordedCopy* find(std::string_view name) const;
  };

  void _insert(std::string_view folder, RecordedCopy copy);
  // The text of an escaped field, kept in texts_; std::nullopt for an escape not of ours.
  std::optional<std::string_view> _keep_field(std::string_view field);

  State state_ = State::absent;
  TextArena texts_;  // the entries' texts
  // folder -> name (without letter case) -> copy: a run looks up each of its copies' names.
  std::map<std::string, Folder, std::less<>> copies_;
};

}  // namespace morwick
