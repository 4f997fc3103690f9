// Reads members found by list_archive: streams a document's inflated bytes, or copies
// them out. Keeps the archives of the last member open, so that the members of one
// archive read one after another open it once. One reader per thread.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "archive/stored_item.hpp"
#include "xml/byte_source.hpp"
#include "zip/kept_inflater.hpp"

namespace morwick {

class ZipArchive;

class ArchiveReader {
 public:
  ArchiveReader();
  ~ArchiveReader();
  ArchiveReader(ArchiveReader&&) noexcept;
  ArchiveReader& operator=(ArchiveReader&&) noexcept;

  // The member's inflated bytes, checked against the caps and the CRC while read. The
  // source reads from this reader's open archives: use it before the next call.
  // Throws ArchiveError (the reason) when an archive on the way or the member is faulty.
  std::unique_ptr<ByteSource> open(const StoredItem& member);

  // The member's modification time as the archive records it. Throws ArchiveError.
  std::time_t modification_time(const StoredItem& member);

  // The member's inflated size as the archive's directory declares it. Throws ArchiveError.
  std::uint64_t size(const StoredItem& member);

  // Closes the archives kept open.
  void close();

  // The inflater this reader's members borrow, for a listing on the same thread to borrow too.
  KeptInflater& kept_inflater() { return inflater_; }

 private:
  const ZipArchive& _archive_holding(const StoredItem& member);

  std::string file_;
  std::vector<ZipArchive> chain_;     // file_'s archive, then the nested ones held in memory
  std::vector<ArchiveStep> entered_;  // the steps that led to chain_[1], chain_[2], ...
  KeptInflater inflater_;
};

}  // namespace morwick
