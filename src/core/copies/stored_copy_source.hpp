// The bytes of a stored document's copy: a file as it is, or a member of an archive as its
// exact inflated bytes.
#pragma once

#include <memory>

#include "archive/archive_reader.hpp"
#include "archive/stored_item.hpp"
#include "copies/run_copier.hpp"

namespace morwick {

// What a copy of the stored item writes: a file as it is, a member as its exact inflated
// bytes with the modification time the archive records. Members of one archive read in a
// row share archives' reader. Throws when the item cannot be examined (the file gone: a
// std::filesystem::filesystem_error with no_such_file_or_directory). The source refers to
// item, which must stay as it is while the source is used.
CopySource stored_copy_source(const StoredItem& item, const std::shared_ptr<ArchiveReader>& archives);

}  // namespace morwick
