// Names of the temporary files that writes go through: short, so that a destination name
// of any allowed length still leaves room for them, and carrying the writer's process id,
// so that the leftovers of a run that was killed can be told from files being written.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/directory_listing.hpp"

namespace morwick {

// ".morwick-{pid}-{counter}.tmp", new on each call within this process.
std::string make_temporary_name();

// The process id in a name of make_temporary_name's pattern; std::nullopt for any other name.
std::optional<long> temporary_name_owner(std::string_view name);

// Whether a process with this id is running now.
bool process_is_running(long pid);

// Removes from folder (not below it) the temporary files whose process is no longer
// running; every other file stays. Failures are passed over: a leftover costs only space.
void remove_stale_temporaries(const std::filesystem::path& folder);

// The same for one entry of folder's listing, for a folder listed for another reason: whether
// the entry is a temporary file (removed when stale) rather than a file of the folder's own.
bool remove_if_stale_temporary(const std::filesystem::path& folder, const DirectoryEntry& entry);

}  // namespace morwick
