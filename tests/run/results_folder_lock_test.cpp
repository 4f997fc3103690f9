/*
 * Checks that a results folder has one lock holder at a time, even within one process, that a
 * refused attempt gives an empty optional, and that a missing folder throws.
 */
#include "run/results_folder_lock.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace morwick {
namespace {

using testing::TempDir;

TEST(ResultsFolderLock, KeepsOutASecondRunUntilReleased) {
  TempDir dir;
  std::optional<ResultsFolderLock> first = ResultsFolderLock::try_acquire(dir.path());
  ASSERT_TRUE(first.has_value());
  EXPECT_FALSE(ResultsFolderLock::try_acquire(dir.path()).has_value());

  {
    // The hold goes with the object it was moved into and ends with this inner scope.
    const ResultsFolderLock moved = std::move(*first);
    first.reset();  // a moved-from lock releases nothing
    EXPECT_FALSE(ResultsFolderLock::try_acquire(dir.path()).has_value());
  }
  EXPECT_TRUE(ResultsFolderLock::try_acquire(dir.path()).has_value());
  // The lock file stays: nothing in the results folder is deleted.
  EXPECT_TRUE(fs::exists(dir.path() / std::string(ResultsFolderLock::kFileName)));
}

TEST(ResultsFolderLock, LocksEachFolderOnItsOwn) {
  TempDir dir;
  const auto first = ResultsFolderLock::try_acquire(dir.make_dir("one"));
  // The first lock is still held here, so a lock common to both folders would be refused.
  EXPECT_TRUE(ResultsFolderLock::try_acquire(dir.make_dir("two")).has_value());
}

TEST(ResultsFolderLock, FailsForAMissingFolder) {
  TempDir dir;
  EXPECT_THROW(ResultsFolderLock::try_acquire(dir.path() / "missing"), fs::filesystem_error);
}

}  // namespace
}  // namespace morwick
