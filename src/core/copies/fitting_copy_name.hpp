// Copy names that the file system takes: a name longer than a file name may be is
// shortened in the middle of the source's own name rather than failing the copy.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace morwick {

// The longest file name of the file systems written to: 255 bytes on ext4, XFS, btrfs
// and tmpfs, 255 UTF-16 units on NTFS, exFAT and FAT. Names are measured in UTF-8 bytes on
// every platform: a Windows program also writes to Samba shares and Wine folders on ext4,
// and a name within 255 UTF-8 bytes is within 255 UTF-16 units too.
inline constexpr std::size_t kFileNameLimit = 255;

// name as every file system takes it, so that copies are named alike on Linux and Windows:
// \ / : * ? " < > | and control characters become "_", and trailing dots and spaces are
// dropped. (A copy name begins with its number, so it is never a reserved device name
// such as CON or LPT1.)
std::string windows_safe_name(std::string_view name);
// Whether windows_safe_name leaves name as it is.
bool is_windows_safe_name(std::string_view name);

// make_copy_name(number, windows_safe_name(source_name)), with " ({copy_number})" before the extension when
// copy_number > 1. When that is longer than limit bytes, the middle of the source's own name
// (between the number prefix and the " (n)" and extension) is replaced by "…", cut on
// character boundaries, so that the number, the start and end of the source's name and the
// extension stay readable.
std::string fitting_copy_name(std::string_view number, std::string_view source_name, unsigned long copy_number = 1,
                              std::size_t limit = kFileNameLimit);

}  // namespace morwick
