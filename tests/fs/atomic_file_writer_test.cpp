// A file written in pieces reaches its destination whole or not at all.
#include "fs/atomic_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/file_checks.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace morwick {
namespace {

using testing::read_file;
using testing::TempDir;

// Writes through AtomicFileWriter in a temporary folder and looks at the destination before
// commit, after it, and after a writer is dropped. The folder's names are listed as well, so a
// leftover temporary file would show as a second name.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

TEST(AtomicFileWriterTest, ThePiecesReplaceTheEarlierFileOnlyOnCommit) {
  TempDir dir;
  dir.write("record", "earlier");
  {
    AtomicFileWriter writer(dir.path() / "record");
    writer.write("first ");
    writer.write("");
    writer.write("second\n");
    // Three writes have been made, one of them empty, and a reader still gets the old content.
    EXPECT_EQ(read_file(dir.path() / "record"), "earlier");
    writer.commit();
  }
  EXPECT_EQ(read_file(dir.path() / "record"), "first second\n");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"record"});
}

TEST(AtomicFileWriterTest, AWriterDroppedBeforeCommitLeavesTheEarlierFileAndNoTemporaryOne) {
  TempDir dir;
  dir.write("record", "earlier");
  {
    // The end of this block destroys the writer without a commit, before the checks run.
    AtomicFileWriter writer(dir.path() / "record");
    writer.write("half a rec");
  }
  EXPECT_EQ(read_file(dir.path() / "record"), "earlier");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"record"});
}

TEST(AtomicFileWriterTest, AFolderThatDoesNotExistIsRefusedAtOnce) {
  TempDir dir;
  // The constructor itself throws, before any piece is written.
  EXPECT_THROW(AtomicFileWriter(dir.path() / "missing" / "record"), fs::filesystem_error);
}

}  // namespace
}  // namespace morwick
