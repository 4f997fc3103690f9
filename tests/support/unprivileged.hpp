// Runs a check in a forked child that cannot override file permissions: tests run as
// root in CI, where a directory with mode 000 is still readable.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace morwick::testing {

// Calls job in a child process that dropped to uid/gid 65534 when running as root, and
// returns what job returned. std::nullopt when the child could not be made unprivileged
// (the caller should skip). A failure inside job is returned as "ERROR: {what}".
std::optional<std::string> run_unprivileged(const std::function<std::string()>& job);

// Gives the tree under root to that user when running as root, so that the child may
// change the permissions of its own files.
void hand_over_to_unprivileged_user(const std::filesystem::path& root);

}  // namespace morwick::testing
