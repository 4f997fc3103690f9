/*
 * Finds a stored member by walking from a file in the folder through the archives nested in it.
 * Opening and both look-ups go through _archive_holding, which keeps the part of the open chain
 * that the previous member shares with the new one. One inflater serves nested archives and
 * returned streams alike, so a stream must be done with before the next call.
 */
#include "archive/archive_reader.hpp"

#include "archive/archive_limits.hpp"
#include "archive/member_name.hpp"
#include "zip/archive_error.hpp"
#include "zip/member_stream.hpp"
#include "zip/zip_archive.hpp"

namespace morwick {
namespace {

// The archive may have been replaced since it was listed: never read another member.
void check_same_member(const ZipArchive& archive, const ArchiveStep& step) {
  if (step.index >= archive.member_count()) throw ArchiveError("архив изменился после поиска");
  const MemberEntry entry = archive.entry(step.index);
  if (make_member_path(decode_member_name(entry.raw_name, entry.flagged_utf8)).path != step.path) {
    throw ArchiveError("архив изменился после поиска");
  }
}

}  // namespace

// Defaulted here because the header only declares ZipArchive, and destroying the vector needs the
// whole type.
ArchiveReader::ArchiveReader() = default;
ArchiveReader::~ArchiveReader() = default;
ArchiveReader::ArchiveReader(ArchiveReader&&) noexcept = default;
ArchiveReader& ArchiveReader::operator=(ArchiveReader&&) noexcept = default;

void ArchiveReader::close() {
  chain_.clear();
  entered_.clear();
  file_.clear();
}

const ZipArchive& ArchiveReader::_archive_holding(const StoredItem& member) {
  if (!member.in_archive()) throw ArchiveError("не элемент архива");
  if (chain_.empty() || file_ != member.file) {
    close();
    chain_.push_back(ZipArchive::open_file(member.file_path()));
    // Set only after the open succeeded, so a failed open leaves no name to match.
    file_ = member.file;
  }
  const std::size_t nested = member.steps.size() - 1;
  std::size_t kept = 0;
  while (kept < nested && kept < entered_.size() && entered_[kept] == member.steps[kept]) ++kept;
  // chain_ holds one archive more than entered_: the file itself. Going from a.zip, c.zip, y.xml
  // to a.zip, b.zip, x.xml gives kept = 1, so the file and a.zip stay.
  chain_.erase(chain_.begin() + static_cast<std::ptrdiff_t>(kept) + 1, chain_.end());
  entered_.erase(entered_.begin() + static_cast<std::ptrdiff_t>(kept), entered_.end());
  try {
    for (std::size_t level = kept; level < nested; ++level) {
      const ArchiveStep& step = member.steps[level];
      check_same_member(chain_.back(), step);
      chain_.push_back(ZipArchive::open_bytes(
          read_whole_member(chain_.back(), step.index, ArchiveLimits::kMaxInnerArchiveBytes, &inflater_)));
      entered_.push_back(step);
    }
    // The member is checked but not entered, so its siblings reuse the chain.
    check_same_member(chain_.back(), member.steps.back());
  } catch (...) {
    close();
    throw;
  }
  return chain_.back();
}

std::unique_ptr<ByteSource> ArchiveReader::open(const StoredItem& member) {
  const ZipArchive& archive = _archive_holding(member);
  return std::make_unique<MemberStream>(archive, member.steps.back().index, MemberCaps{}, &inflater_);
}

std::time_t ArchiveReader::modification_time(const StoredItem& member) {
  return _archive_holding(member).entry(member.steps.back().index).modified;
}

std::uint64_t ArchiveReader::size(const StoredItem& member) {
  return _archive_holding(member).entry(member.steps.back().index).size;
}

}  // namespace morwick
