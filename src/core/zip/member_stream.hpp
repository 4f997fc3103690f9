// The inflated bytes of one archive member, read in order: the one capped member stream of
// the ZIP layer. Inflation happens here (ISA-L over the member's stored bytes) so that the
// caps hold while inflating: never more bytes than the directory declares, never more than
// the caps' ratio times the stored bytes consumed so far, and a CRC or size mismatch at the
// end is a fault.
#pragma once

#include <zip.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "xml/byte_source.hpp"
#include "zip/kept_inflater.hpp"
#include "zip/zip_archive.hpp"

struct inflate_state;  // ISA-L's inflater: some 85 KB, so the stream holds it on the heap

namespace morwick {

// The ratio cap of a member: what its inflated bytes may be to its stored bytes.
struct MemberCaps {
  // Inflated to stored bytes, once past ratio_floor_bytes: registry XML compresses about
  // 15:1, deflate cannot exceed about 1032:1. 0: no ratio cap.
  std::uint64_t max_ratio = 200;
  std::uint64_t ratio_floor_bytes = std::uint64_t{1} << 20;

  // Only the declared size caps the member (its reader caps what it reads itself).
  static constexpr MemberCaps declared_size_only() { return {0, 0}; }
};

class MemberStream : public ByteSource {
 public:
  // Throws ArchiveError for an encrypted member, an unknown method, or a declared ratio
  // beyond the cap. The archive, and kept (the thread's inflater, when given), must outlive
  // the stream.
  MemberStream(const ZipArchive& archive, std::uint64_t index, MemberCaps caps = {}, KeptInflater* kept = nullptr);
  ~MemberStream() override;
  MemberStream(const MemberStream&) = delete;
  MemberStream& operator=(const MemberStream&) = delete;

  // Throws ArchiveError when the member is damaged or passes a cap.
  std::size_t read(char* buffer, std::size_t size) override;
  // Opens the member again and inflates it from its start, caps and CRC included.
  bool rewindable() const override { return true; }
  void rewind() override;
  std::uint64_t costly_read_bytes() const override { return entry_.method == ZIP_CM_STORE ? 0 : entry_.size; }

  const MemberEntry& entry() const { return entry_; }

 private:
  std::size_t _read_stored(char* buffer, std::size_t size);
  std::size_t _inflate(char* buffer, std::size_t size);
  void _account(const char* buffer, std::size_t produced);
  void _open();
  void _finish();

  struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
  };
  bool _beyond_ratio(std::uint64_t inflated, std::uint64_t stored) const;
  std::string _ratio_text() const;

  const ZipArchive& archive_;
  std::uint64_t index_;
  MemberCaps caps_;
  MemberEntry entry_;
  std::unique_ptr<zip_file_t, FileCloser> file_;
  KeptInflater own_;                  // when no kept one is lent
  KeptInflater* inflater_;            // own_, or the thread's
  inflate_state* inflate_ = nullptr;  // deflated members only
  bool input_ended_ = false;          // every stored byte was read from the archive
  bool stream_ended_ = false;         // the deflate stream's last block was inflated
  std::uint64_t consumed_ = 0;        // stored bytes read from the archive
  std::uint64_t produced_ = 0;        // inflated bytes handed out
  std::uint32_t crc_ = 0;
  bool finished_ = false;
};

// The whole inflated member, for an archive inside an archive. Throws ArchiveError when
// it is damaged or declares more than max_bytes.
std::string read_whole_member(const ZipArchive& archive, std::uint64_t index, std::uint64_t max_bytes,
                              KeptInflater* kept = nullptr);

}  // namespace morwick
