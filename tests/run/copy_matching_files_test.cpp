/*
 * Checks how copy_matching_files copies the files of listed cadastral numbers into a target
 * folder. Each test writes sources under a temporary folder, maps numbers to their paths and
 * passes the list, the map and the target. It then compares the counts, the files in the target
 * and the diagnostic lines. The DiagnosticCapture is created before the call whose lines it is to
 * hold. A copy is named after its number, with colons turned into underscores, followed by the
 * source's file name.
 */
#include "run/copy_matching_files.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/diagnostics.hpp"
#include "platform/utf8_path.hpp"
#include "support/file_checks.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace morwick {
namespace {

using testing::read_file;
using testing::TempDir;

class CopyMatchingFilesTest : public ::testing::Test {
 protected:
  // The target exists before each test, so no test here covers a missing one.
  void SetUp() override { target = dir.make_dir("matching_cadastral_files"); }

  // Sorted because directory_iterator gives entries in no set order. Folders in the target are
  // listed as well as files.
  std::vector<std::string> target_names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(target)) names.push_back(path_to_utf8(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir dir;
  fs::path target;
};

TEST_F(CopyMatchingFilesTest, CopiesTheFirstFileOfEachNumberOnly) {
  dir.write("in/a.xml", "<a>first</a>");
  dir.write("in/b.xml", "<b>second</b>");
  CadastralToFileMap map;
  map.set("21:04:0501002:37", dir.text("in/a.xml"));  // also in b.xml, which comes later
  map.set("21:04:0501002:4", dir.text("in/b.xml"));
  map.set("21:04:0501002:99", dir.text("in/b.xml"));  // not listed
  // Ten days back, so a copy stamped with the present time cannot pass for one that kept its
  // source's time.
  const fs::file_time_type old_time = fs::file_time_type::clock::now() - std::chrono::hours(240);
  // Set after the file is written, since writing would renew the time.
  fs::last_write_time(dir.path() / "in/a.xml", old_time);
  fs::permissions(dir.path() / "in/a.xml", fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);

  DiagnosticCapture diagnostics;
  // The map has three entries but two numbers are listed, so b.xml is copied for number 4 and not
  // for 99.
  EXPECT_EQ(copy_matching_files({"21:04:0501002:37", "21:04:0501002:4"}, map, target).made, 2u);

  EXPECT_EQ(target_names(), (std::vector<std::string>{"21_04_0501002_37_a.xml", "21_04_0501002_4_b.xml"}));
  const fs::path copy = target / "21_04_0501002_37_a.xml";
  EXPECT_EQ(read_file(copy), "<a>first</a>");
  // Compared with the source as the system keeps it: Windows holds only a read-only flag, and
  // the C++ library sets its times to the second there.
  EXPECT_EQ(fs::last_write_time(copy), fs::last_write_time(dir.path() / "in/a.xml"));
  // Equal times alone would also hold if the source had been stamped anew; this bound rules that
  // out and allows for rounding to the second.
  EXPECT_LT(fs::last_write_time(copy), old_time + std::chrono::seconds(1));
  EXPECT_EQ(fs::status(copy).permissions(), fs::status(dir.path() / "in/a.xml").permissions());
  // Code-point order: 37 before 4.
  EXPECT_EQ(diagnostics.lines(), (std::vector<std::string>{"Файл скопирован в matching: a.xml -> " + path_to_utf8(copy),
                                                           "Файл скопирован в matching: b.xml -> " +
                                                               path_to_utf8(target / "21_04_0501002_4_b.xml")}));
}

TEST_F(CopyMatchingFilesTest, SkipsNumbersWithoutEntryAndNamesAFileThatIsGone) {
  CadastralToFileMap map;
  map.set("21:04:0501002:37", dir.text("in/gone.xml"));
  DiagnosticCapture diagnostics;
  const CopyCounts counts = copy_matching_files({"21:04:0501002:37", "21:04:0501002:38"}, map, target);
  EXPECT_EQ(counts.made, 0u);
  EXPECT_EQ(counts.failed(), 1u);  // the gone file; a number without an entry is no failure
  EXPECT_TRUE(target_names().empty());
  // Exactly one line is expected: the number without an entry is passed over silently, while the
  // missing file is named.
  EXPECT_EQ(diagnostics.lines(),
            (std::vector<std::string>{"Ошибка при копировании файла " + dir.text("in/gone.xml") + ": " +
                                      testing::missing_path_text(dir.path() / "in" / "gone.xml")}));
}

TEST_F(CopyMatchingFilesTest, WritesAFailedCopyAndGoesOn) {
  dir.write("in/a.xml", "<a/>");
  dir.write("in/b.xml", "<b/>");
  // A folder that is not empty takes the name meant for the first copy, so no file can be put
  // there and that copy fails.
  dir.make_dir("matching_cadastral_files/21_04_0501002_37_a.xml/taken");
  CadastralToFileMap map;
  map.set("21:04:0501002:37", dir.text("in/a.xml"));
  map.set("21:04:0501002:38", dir.text("in/b.xml"));
  std::vector<std::pair<std::size_t, std::size_t>> progress;

  DiagnosticCapture diagnostics;
  const CopyCounts counts =
      copy_matching_files({"21:04:0501002:37", "21:04:0501002:38"}, map, target,
                          [&](std::size_t done, std::size_t total) { progress.emplace_back(done, total); });
  EXPECT_EQ(counts.made, 1u);
  EXPECT_EQ(counts.failed(), 1u);

  const auto lines = diagnostics.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with("Ошибка при копировании файла " + dir.text("in/a.xml") + ": ")) << lines[0];
  // The reason after the prefix depends on the system, so the test asks only that there is one.
  EXPECT_GT(lines[0].size(), ("Ошибка при копировании файла " + dir.text("in/a.xml") + ": ").size());
  EXPECT_TRUE(lines[1].starts_with("Файл скопирован в matching: b.xml -> "));
  // The folder in the way must survive the failed copy with its contents.
  EXPECT_TRUE(fs::is_directory(target / "21_04_0501002_37_a.xml" / "taken"));
  // Progress counts numbers dealt with, not copies made: the failed 37 still gives {1, 2}.
  EXPECT_EQ(progress, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 2}, {2, 2}}));
}

TEST_F(CopyMatchingFilesTest, ReplacesACopyOfAnEarlierRun) {
  dir.write("in/a.xml", "<a>new</a>");
  // The old text has 18 characters and the new one 10, so writing over it without cutting it short
  // would leave a tail that the last check would catch.
  dir.write("matching_cadastral_files/21_04_0501002_37_a.xml", "<a>old, longer</a>");
  CadastralToFileMap map;
  map.set("21:04:0501002:37", dir.text("in/a.xml"));
  DiagnosticCapture quiet;
  // A replaced copy counts as made, just like a new one.
  EXPECT_EQ(copy_matching_files({"21:04:0501002:37"}, map, target).made, 1u);
  EXPECT_EQ(read_file(target / "21_04_0501002_37_a.xml"), "<a>new</a>");
}

}  // namespace
}  // namespace morwick
