/*
 * Mounts and unmounts a small file system by running a script as a child process, whose exit code
 * 0 means success. A failed mount becomes a null pointer and a reason, while a mounted one is tied
 * to the returned object and is released by its destructor.
 */
#include "support/scratch_mount.hpp"

#include <cstdio>
#include <stdexcept>

#include "platform/utf8_path.hpp"
#include "support/run_program.hpp"

namespace fs = std::filesystem;

namespace morwick::testing {

std::unique_ptr<ScratchMount> ScratchMount::try_mount(Kind kind, unsigned size_kib, const fs::path& parent,
                                                      std::string& why_not) {
#ifdef _WIN32
  (void)kind, (void)size_kib, (void)parent;
  why_not = "no scratch file system: the mounts are made by a Linux script";
  return nullptr;
#else
  const fs::path folder = parent / (kind == Kind::tmpfs ? "scratch-tmpfs" : "scratch-fat");
  try {
    const ProgramResult mounted =
        run_program(MORWICK_SCRATCH_MOUNT_SCRIPT,
                    {kind == Kind::tmpfs ? "tmpfs" : "fat", std::to_string(size_kib), path_to_utf8(folder)});
    // The constructor is private, so std::make_unique could not call it.
    if (mounted.exit_code == 0) return std::unique_ptr<ScratchMount>(new ScratchMount(folder));
    why_not = "no scratch file system: " + mounted.standard_error;
  } catch (const std::runtime_error& failure) {
    why_not = std::string("no scratch file system: ") + failure.what();
  }
  return nullptr;
#endif
}

// A destructor must not let an exception out, so a script that cannot be started counts as a
// failed unmount and is reported on standard error.
ScratchMount::~ScratchMount() {
  bool unmounted = false;
  try {
    unmounted = run_program(MORWICK_SCRATCH_MOUNT_SCRIPT, {"umount", path_to_utf8(path_)}).exit_code == 0;
  } catch (const std::runtime_error&) {
  }
  if (!unmounted) std::fprintf(stderr, "cannot unmount %s\n", path_to_utf8(path_).c_str());
}

}  // namespace morwick::testing
