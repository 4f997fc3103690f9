// Temporary names: short, owned by a process, and cleared once that process is gone.
#include "fs/temporary_names.hpp"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif
#include <unistd.h>

#include <optional>
#include <ostream>
#include <string>

#include "platform/utf8_path.hpp"
#include "support/case_name.hpp"
#include "support/temp_dir.hpp"
#include "support/windows_skip.hpp"

namespace fs = std::filesystem;

namespace morwick {
namespace {

using testing::TempDir;

#ifndef _WIN32
// The id of a process that has ended (and been reaped), so that no process has it now.
long ended_process_id() {
  const pid_t child = ::fork();
  // The child leaves through _exit, which runs no exit handlers and flushes no buffers, so output
  // copied from the test program by fork is not written twice.
  if (child == 0) ::_exit(0);
  // An ended child keeps its id until its parent has waited for it, so the id must not be returned
  // before the wait.
  int status = 0;
  ::waitpid(child, &status, 0);
  return static_cast<long>(child);
}
#endif

struct OwnerCase {
  const char* name;
  std::string file_name;
  std::optional<long> owner;

  friend void PrintTo(const OwnerCase& c, std::ostream* os) { *os << c.name; }
};

class TemporaryNameOwner : public ::testing::TestWithParam<OwnerCase> {};

TEST_P(TemporaryNameOwner, IsReadFromOurPatternOnly) {
  EXPECT_EQ(temporary_name_owner(GetParam().file_name), GetParam().owner);
}

// The first case has every part of the pattern: leading dot, digits for the process, digits for
// the counter, and .tmp at the very end. The next four each break one of these, and must give no
// owner, because a name with an owner may be deleted.
INSTANTIATE_TEST_SUITE_P(TemporaryNames, TemporaryNameOwner,
                         ::testing::Values(OwnerCase{"ours", ".morwick-1234-7.tmp", 1234},
                                           OwnerCase{"no_counter", ".morwick-1234.tmp", std::nullopt},
                                           OwnerCase{"not_digits", ".morwick-12a4-7.tmp", std::nullopt},
                                           OwnerCase{"other_suffix", ".morwick-1234-7.tmp.bak", std::nullopt},
                                           OwnerCase{"not_hidden", "morwick-1234-7.tmp", std::nullopt},
                                           OwnerCase{"a_copy", "21_04_0501002_37_a.xml", std::nullopt},
                                           OwnerCase{"user_file", "notes.tmp", std::nullopt}),
                         testing::name_of_case<OwnerCase>);

TEST(TemporaryNames, AreShortAndNewOnEachCall) {
  const std::string first = make_temporary_name();
  const std::string second = make_temporary_name();

  EXPECT_NE(first, second);
  EXPECT_LE(first.size(), 40u);
  // The name has to be readable by the same parser that the clean-up relies on; otherwise
  // leftovers would stay for good.
  EXPECT_EQ(temporary_name_owner(first), static_cast<long>(::getpid()));
}

TEST(TemporaryNames, OnlyThoseOfEndedProcessesAreRemoved) {
#ifdef _WIN32
  MORWICK_SKIP_ON_WINDOWS("an ended process's id is made with fork and waitpid");
#else
  TempDir dir;
  const long ended = ended_process_id();
  // The system may give an ended process's id to a new one. In that case the file below would
  // rightly be kept, so the test stops here instead of failing later.
  ASSERT_FALSE(process_is_running(ended));
  const std::string stale = ".morwick-" + std::to_string(ended) + "-3.tmp";
  const std::string own = make_temporary_name();
  const std::string of_running_process = ".morwick-1-5.tmp";  // init never ends
  // Beside the stale file stand a temporary of this process, one of another running process, two
  // ordinary files, and one whose owner cannot be read.
  for (const std::string& name : {stale, own, of_running_process, std::string("notes.tmp"),
                                  std::string("21_04_0501002_37_a.xml"), std::string(".morwick-x-1.tmp")}) {
    dir.write("out/" + name, "partial");
  }
  dir.make_dir("out/sub");
  dir.write("out/sub/" + stale, "below the folder: not looked at");

  remove_stale_temporaries(dir.path() / "out");

  EXPECT_FALSE(fs::exists(dir.path() / "out" / stale));
  // The same list without the stale name: when the owner is alive or unknown, the file stays.
  for (const std::string& name : {own, of_running_process, std::string("notes.tmp"),
                                  std::string("21_04_0501002_37_a.xml"), std::string(".morwick-x-1.tmp")}) {
    EXPECT_TRUE(fs::exists(dir.path() / "out" / name)) << name;
  }
  // It has the very name that was removed one level up, so it stays only because subfolders are
  // not entered.
  EXPECT_TRUE(fs::exists(dir.path() / "out" / "sub" / stale));
#endif
}

}  // namespace
}  // namespace morwick
