// Caps on what reading one archive may inflate, so that a small hostile archive (a zip
// bomb) ends in one diagnostic line within moments instead of filling memory or time.
// Declared sizes are only used as budgets: inflating past a member's declared size is a
// fault, so the caps below hold whatever the archive claims.
#pragma once

#include <cstdint>

namespace morwick {

struct ArchiveLimits {
  // Archives inside archives, counted from the folder: the registry's deliveries use 2.
  static constexpr int kMaxDepth = 8;
  // Everything inflated under one archive of the folder, nested archives included. A
  // delivery holds one document; a whole zipped folder of extracts stays far below.
  static constexpr std::uint64_t kMaxBytesPerArchive = std::uint64_t{16} << 30;
  // Each member's ratio of inflated to stored bytes is capped by its stream (MemberCaps).
  // An archive inside an archive is held in memory to be read (the zip format needs
  // random access); a 300 MB plan of territory packs into about 20 MB.
  static constexpr std::uint64_t kMaxInnerArchiveBytes = std::uint64_t{256} << 20;
};

}  // namespace morwick
