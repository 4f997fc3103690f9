#include "support/scratch_mount.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "utf8_path.hpp"

namespace fs = std::filesystem;

namespace morwick::testing {

std::unique_ptr<ScratchMount> ScratchMount::try_mount(Kind kind, unsigned size_kib, const fs::path& parent,
                                                      std::string& why_not) {
  const fs::path folder = parent / (kind == Kind::tmpfs ? "scratch-tmpfs" : "scratch-fat");
  const fs::path reason = parent / "scratch-mount.reason";
  const std::string command = std::string("'") + MORWICK_SCRATCH_MOUNT_SCRIPT + "' " +
                              (kind == Kind::tmpfs ? "tmpfs " : "fat ") + std::to_string(size_kib) + " '" +
                              folder.string() + "' 2>'" + reason.string() + "'";
  if (std::system(command.c_str()) != 0) {
    std::ifstream in(reason);
    std::stringstream text;
    text << in.rdbuf();
    why_not = "no scratch file system: " + text.str();
    return nullptr;
  }
  return std::unique_ptr<ScratchMount>(new ScratchMount(folder));
}

ScratchMount::~ScratchMount() {
  const std::string command =
      std::string("'") + MORWICK_SCRATCH_MOUNT_SCRIPT + "' umount '" + path_.string() + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "cannot unmount %s\n", path_to_utf8(path_).c_str());
}

}  // namespace morwick::testing
