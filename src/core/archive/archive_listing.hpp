// Lists the documents inside one archive of the folder, with their signatures, opening
// the archives nested in it; nothing is written to disk. Every fault of the archive or
// of a member is one diagnostic line, kept in archive order for the caller to write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "archive/stored_item.hpp"
#include "platform/failure_reason.hpp"
#include "xml/byte_source.hpp"
#include "zip/kept_inflater.hpp"

namespace morwick {

struct ArchiveListing {
  std::vector<StoredDocument> documents;  // members named *.xml, in archive order, nested ones in place
  std::vector<std::string> fault_lines;   // "Ошибка при чтении архива {display}: {reason}"
  // What was left unread: the archive or member shown as display, and why.
  std::vector<NamedFailure> skipped;
};

// The inflated bytes of a member of the archive being listed (index into its directory, as
// the last ArchiveStep of a SignatureItem beside the document gives it), up to max_bytes.
// Throws ArchiveError when the member is damaged or declares more than max_bytes.
using MemberBytes = std::function<std::string(std::uint64_t index, std::uint64_t max_bytes)>;

// Reads one listed document (index into ArchiveListing::documents, and the document itself)
// while its archive is open; member_bytes reads the signatures beside it from the same
// archive, before bytes is read. It must not throw: a fault of the member is the reader's to
// record.
using DocumentReader = std::function<void(std::size_t index, const StoredDocument& document, ByteSource& bytes,
                                          const MemberBytes& member_bytes)>;

// Members named *.xml are documents and members named *.zip are archives, opened in turn
// up to ArchiveLimits::kMaxDepth levels; other members only serve as signatures. When
// read_small is given, it reads each document of an archive of at most kSmallArchiveMembers
// members as it is listed, so a delivery is inflated once; the members of larger archives
// are left to be read later on all cores. kept: the thread's inflater, for the members to
// borrow in turn.
ArchiveListing list_archive(const std::filesystem::path& archive, const DocumentReader& read_small = {},
                            KeptInflater* kept = nullptr);

inline constexpr std::size_t kSmallArchiveMembers = 8;

// The diagnostic line for a fault of the archive or member shown as display.
std::string archive_fault_line(const std::string& display, const std::string& reason);

}  // namespace morwick
