// The directory that holds the running program: the results folder lies beside it.
#pragma once

#include <filesystem>

namespace morwick {

// The folder of the running executable, as an absolute path (/proc/self/exe on Linux,
// GetModuleFileNameW on Windows). Throws std::filesystem::filesystem_error when the
// system cannot tell.
std::filesystem::path program_directory();

}  // namespace morwick
