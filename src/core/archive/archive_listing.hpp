// Lists the documents inside one archive of the folder, with their signatures, opening
// the archives nested in it; nothing is written to disk. Every fault of the archive or
// of a member is one diagnostic line, kept in archive order for the caller to write.
#pragma once

#include <cstddef>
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

// Reads one listed document (index into ArchiveListing::documents) while its archive is open.
// It must not throw: a fault of the member is the reader's to record.
using DocumentReader = std::function<void(std::size_t document, ByteSource& bytes)>;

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
