// The copies of a run: one file's bytes stored once through hard links, a real copy where
// links are refused, and the copy round with its space check.
#include "copies/run_copier.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <list>
#include <ostream>
#include <string>

#include "copies/copy_round.hpp"
#include "copies/free_space.hpp"
#include "fs/atomic_file.hpp"
#include "platform/diagnostics.hpp"
#include "platform/utf8_path.hpp"
#include "support/case_name.hpp"
#include "support/file_checks.hpp"
#include "support/scratch_mount.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace morwick {
namespace {

using testing::read_file;
using testing::ScratchMount;
using testing::TempDir;

// A round copying each source (a plain file) to its destination, all in one folder. A round
// refers to its documents, which live here for the whole test program.
CopyRound round_of(const std::vector<std::pair<fs::path, fs::path>>& copies) {
  // A list, since adding to it leaves the earlier elements where they are: a vector could move
  // them and break the rounds that refer to them.
  static std::list<DocumentList> documents_of_rounds;
  DocumentList& documents = documents_of_rounds.emplace_back();
  CopyRequests requests;
  for (const auto& [source, destination] : copies) {
    // The size before the document is added is the index that document will get, so the request
    // must come first.
    requests.add("", documents.size(), path_to_utf8(destination.filename()));
    documents.emplace_back(StoredDocument{{path_to_utf8(source), {}}, {}});
  }
  // The requests hold file names only, and the folder is taken from the first destination; a
  // destination in another folder would end up in this one.
  return CopyRound(copies.empty() ? fs::path() : copies.front().second.parent_path(), std::move(requests), documents);
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    names.push_back(path_to_utf8(entry.path().filename()));
  // A directory is listed in no set order, so the names are sorted to be compared.
  std::sort(names.begin(), names.end());
  return names;
}

// Three names of one source must share one file, while another source gets its own.
TEST(RunCopier, FurtherCopiesOfASourceAreLinksToTheFirst) {
  TempDir dir;
  const fs::path plan = dir.write("in/plan.xml", std::string(10000, 'p'));
  const fs::path other = dir.write("in/other.xml", "other");
  // Set before copying, so that the mode differs from the one a new file would get and the check
  // below proves it was carried over.
  fs::permissions(plan, fs::perms::owner_read | fs::perms::group_read);
  const fs::path out = dir.make_dir("out");
  RunCopier copier;

  for (const char* name : {"1_plan.xml", "2_plan.xml", "3_plan.xml"}) copier.copy(file_copy_source(plan), out / name);
  copier.copy(file_copy_source(other), out / "1_other.xml");

  EXPECT_EQ(testing::link_count(out / "1_plan.xml"), 3u);
  EXPECT_TRUE(fs::equivalent(out / "1_plan.xml", out / "3_plan.xml"));
  EXPECT_EQ(testing::link_count(out / "1_other.xml"), 1u);
  EXPECT_EQ(read_file(out / "2_plan.xml"), read_file(plan));
#ifdef _WIN32
  EXPECT_EQ(fs::status(out / "2_plan.xml").permissions() & fs::perms::owner_write, fs::perms::none);  // one flag
#else
  EXPECT_EQ(fs::status(out / "2_plan.xml").permissions(), fs::perms::owner_read | fs::perms::group_read);
#endif
  EXPECT_EQ(fs::last_write_time(out / "2_plan.xml"), fs::last_write_time(plan));
  // The full list also shows that no temporary file was left beside the copies.
  EXPECT_EQ(names_in(out), (std::vector<std::string>{"1_other.xml", "1_plan.xml", "2_plan.xml", "3_plan.xml"}));
}

// The earlier copy has two names, and the read-only mode set through one holds for both. Windows
// refuses to replace such a file as it stands, so each name tests the replacement once.
TEST(RunCopier, ReplacesAReadOnlyCopyOfAnEarlierRun) {
  TempDir dir;
  const fs::path source = dir.write("in/a.xml", "new");
  const fs::path earlier = dir.write("out/1_a.xml", "earlier run");
  const fs::path earlier_link = dir.path() / "out" / "2_a.xml";
  fs::create_hard_link(earlier, earlier_link);
  fs::permissions(earlier, fs::perms::owner_read);
  RunCopier copier;

  copier.copy(file_copy_source(source), earlier);
  copier.copy(file_copy_source(source), earlier_link);

  EXPECT_EQ(read_file(earlier), "new");
  EXPECT_EQ(read_file(earlier_link), "new");
  EXPECT_EQ(names_in(dir.path() / "out"), (std::vector<std::string>{"1_a.xml", "2_a.xml"}));
}

// A link is right only while the first copy still holds the bytes of the source, so each change
// below must keep the copier from linking to it.
TEST(RunCopier, ChangedSourceOrReplacedFirstCopyGivesARealCopy) {
  TempDir dir;
  const fs::path source = dir.write("in/a.xml", "first");
  const fs::path out = dir.make_dir("out");
  RunCopier copier;
  copier.copy(file_copy_source(source), out / "1_a.xml");

  // Someone replaced the first copy: a link to it would carry the wrong bytes.
  dir.write("out/1_a.xml", "replaced by hand");
  copier.copy(file_copy_source(source), out / "2_a.xml");
  EXPECT_EQ(read_file(out / "2_a.xml"), "first");
  // One link means that the bytes were written again, not taken from the replaced file.
  EXPECT_EQ(testing::link_count(out / "2_a.xml"), 1u);

  // The source itself changed: another key, another stored copy.
  dir.write("in/a.xml", "second version");
  // The source is described anew here: the one made before the change would still stand for the
  // old bytes.
  copier.copy(file_copy_source(source), out / "3_a.xml");
  EXPECT_EQ(read_file(out / "3_a.xml"), "second version");
  // The new copy must not reach back into the one made before the source changed.
  EXPECT_EQ(read_file(out / "2_a.xml"), "first");
}

TEST(RunCopier, SourceOfBytesCanBeAnythingThatWritesThem) {
  TempDir dir;
  const fs::path out = dir.make_dir("out");
  // The text that names the source is what makes two copies one: no file lies behind it. The size
  // is that of "bytes", and the function writes the file it is given.
  CopySource member{"member:archive.zip:a.xml", 5, [](const fs::path& file) { write_file_atomically(file, "bytes"); }};
  RunCopier copier;

  copier.copy(member, out / "1_a.xml");
  copier.copy(member, out / "2_a.xml");

  EXPECT_EQ(read_file(out / "2_a.xml"), "bytes");
  // The second copy is a link as well, so linking does not depend on the source being a plain
  // file.
  EXPECT_EQ(testing::link_count(out / "1_a.xml"), 2u);
}

TEST(CopyRound, SourceThatIsGoneFailsItsCopyOnly) {
  TempDir dir;
  const fs::path source = dir.write("in/a.xml", "a");
  const fs::path gone = dir.path() / "in" / "gone.xml";
  const fs::path out = dir.make_dir("out");
  RunCopier copier;
  // The missing source comes first, so the other is copied only if the round goes on after a
  // failure.
  const CopyRound round = round_of({{gone, out / "1_gone.xml"}, {source, out / "1_a.xml"}});

  DiagnosticCapture diagnostics;
  const CopyRoundResult result = round.run(copier);

  // Copies are told by their index in the round: 1 is the second pair.
  EXPECT_EQ(result.copied, (std::vector<std::size_t>{1}));
  // The failure names the copy that is lacking, in words for the user, while the diagnostic names
  // the source and gives the system's text.
  EXPECT_EQ(result.failures,
            (std::vector<NamedFailure>{{path_to_utf8(out / "1_gone.xml"), "файл или папка не найдены"}}));
  EXPECT_EQ(diagnostics.lines(),
            (std::vector<std::string>{
                "Ошибка при копировании файла " + path_to_utf8(gone) + ": " + testing::missing_path_text(gone),
                "Файл скопирован: a.xml -> " + path_to_utf8(out / "1_a.xml")}));
  EXPECT_EQ(names_in(out), (std::vector<std::string>{"1_a.xml"}));
}

TEST(RunCopier, BytesNeededCountEachSourceOnceWhereLinksWork) {
  TempDir dir;
  const fs::path big = dir.write("in/big.xml", std::string(5000, 'b'));
  const fs::path small = dir.write("in/small.xml", "s");
  const fs::path out = dir.make_dir("out");
  RunCopier copier;
  // The sums below hold only where links work; without them each copy would count.
  ASSERT_TRUE(copier.links_work_in(out));
  const CopySource big_source = file_copy_source(big);

  // Sizes are rounded up to blocks of 4096 bytes: 5000 becomes 8192 and 1 becomes 4096. The large
  // source is counted once out of three times.
  EXPECT_EQ(copier.bytes_needed({big_source, big_source, file_copy_source(small), big_source}, out), 8192u + 4096u);
  copier.copy(big_source, out / "1_big.xml");
  // Already stored in this run: further copies add nothing.
  EXPECT_EQ(copier.bytes_needed({big_source, big_source}, out), 0u);
  EXPECT_EQ(copier.bytes_needed({CopySource{"", 1, {}}, CopySource{"", 1, {}}}, out), 8192u);
}

// A copy that an earlier run left as it is serves as the first copy of its source: a copy of
// the same source written later in the run is a link to it, and needs no room.
TEST(RunCopier, AnAdoptedCopyIsTheFirstCopyOfItsSource) {
  TempDir dir;
  const fs::path plan = dir.write("in/plan.xml", std::string(5000, 'p'));
  const fs::path out = dir.make_dir("out");
  RunCopier copier;
  ASSERT_TRUE(copier.links_work_in(out));
  const CopySource source = file_copy_source(plan);
  const std::string kept_name = "1_Выписка.xml";
  copier.copy(source, out / path_from_utf8(kept_name));

  // A new copier knows nothing of the first one's copies: without adopt it would write the bytes
  // again.
  RunCopier next_run;
  ASSERT_TRUE(next_run.links_work_in(out));
  std::error_code error;
  const std::optional<FileFacts> kept = file_facts(out / path_from_utf8(kept_name), error);
  // Must come before kept is used: it is empty when the facts could not be read.
  ASSERT_TRUE(kept);
  next_run.adopt(source, out, kept_name, *kept);
  // Zero shows that the kept copy already counts as stored, before anything is copied.
  EXPECT_EQ(next_run.bytes_needed({source}, out), 0u);
  next_run.copy(source, out / "2_plan.xml");
  EXPECT_TRUE(fs::equivalent(out / path_from_utf8(kept_name), out / "2_plan.xml"));
  // The kept copy and the new one; a real copy would have one link.
  EXPECT_EQ(testing::link_count(out / "2_plan.xml"), 2u);
}

struct SizeCase {
  const char* name;
  std::uintmax_t bytes;
  const char* text;

  friend void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }
};

class SizeText : public ::testing::TestWithParam<SizeCase> {};

// Sizes are rounded up, so a size that is needed is not understated: 1025 bytes are 1.001 KiB and
// shown as 1,1, where the nearest value would be 1,0. An exact size such as 300,0 stays as it is.
TEST_P(SizeText, IsNeverShownSmallerThanItIs) { EXPECT_EQ(format_size(GetParam().bytes), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(FreeSpace, SizeText,
                         ::testing::Values(SizeCase{"bytes", 512, "512 Б"}, SizeCase{"one_kib", 1024, "1,0 КБ"},
                                           SizeCase{"rounded_up", 1025, "1,1 КБ"},
                                           SizeCase{"plan", 300u * 1024 * 1024, "300,0 МБ"},
                                           SizeCase{"nine_terabytes", 9'000'000'000'000u, "8,2 ТБ"}),
                         testing::name_of_case<SizeCase>);

// For tests that need a small disk or one without hard links. Mounting may be impossible on the
// machine, and the tests are then skipped, not failed.
class OnScratchFileSystem : public ::testing::Test {
 protected:
  // Returns null when nothing could be mounted and keeps the reason. The test itself must skip,
  // since GTEST_SKIP leaves only the function it stands in.
  std::unique_ptr<ScratchMount> mount(ScratchMount::Kind kind, unsigned size_kib) {
    std::string why_not;
    std::unique_ptr<ScratchMount> mounted = ScratchMount::try_mount(kind, size_kib, dir_.path(), why_not);
    if (!mounted) skip_reason_ = why_not;
    return mounted;
  }

  // Outlives the mount made in it: that is a local of the test body and is destroyed before the
  // members of the fixture.
  TempDir dir_;
  std::string skip_reason_;
};

TEST_F(OnScratchFileSystem, CopiesThatCannotFitStopBeforeAnyCopy) {
  const std::unique_ptr<ScratchMount> disk = mount(ScratchMount::Kind::tmpfs, 1024);
  if (!disk) GTEST_SKIP() << skip_reason_;
  std::vector<std::pair<fs::path, fs::path>> copies;
  for (const char* name : {"a.xml", "b.xml", "c.xml"}) {
    // The bytes are alike but the files are three, so no link can save room: 3 times 400 KiB is
    // 1200 KiB, about 1.17 MiB, told as 1,2 МБ.
    copies.emplace_back(dir_.write(std::string("in/") + name, std::string(400 * 1024, 'x')), disk->path() / name);
  }
  const CopyRound round = round_of(copies);
  RunCopier copier;

  try {
    CopyRound::ensure_space_for({&round}, disk->path(), copier);
    FAIL() << "three files of 400 KB were planned onto a disk of 1 MB";
  } catch (const NotEnoughSpaceError& failure) {
    // Stops before the free size, which depends on the file system.
    EXPECT_TRUE(std::string(failure.what())
                    .starts_with("Недостаточно места на диске для копий в " + disk->path().string() +
                                 ": нужно 1,2 МБ, свободно "))
        << failure.what();
  }
  // The check itself must leave nothing behind either.
  EXPECT_TRUE(fs::is_empty(disk->path()));
}

// Counted by names, ten copies of 300 KiB would need 3000 KiB on a disk of 1024 and the check
// would throw; as links they need 300.
TEST_F(OnScratchFileSystem, OneLargeSourceUnderManyNamesFitsOnce) {
  const std::unique_ptr<ScratchMount> disk = mount(ScratchMount::Kind::tmpfs, 1024);
  if (!disk) GTEST_SKIP() << skip_reason_;
  const fs::path plan = dir_.write("in/plan.xml", std::string(300 * 1024, 'p'));
  std::vector<std::pair<fs::path, fs::path>> copies;
  for (int i = 0; i < 10; ++i) copies.emplace_back(plan, disk->path() / (std::to_string(i) + "_plan.xml"));
  const CopyRound round = round_of(copies);
  RunCopier copier;

  CopyRound::ensure_space_for({&round}, disk->path(), copier);
  // Keeps the ten messages of the round out of the test's output.
  DiagnosticCapture quiet;
  EXPECT_EQ(round.run(copier).copied.size(), 10u);

  EXPECT_EQ(testing::link_count(disk->path() / "9_plan.xml"), 10u);
  EXPECT_EQ(read_file(disk->path() / "9_plan.xml"), read_file(plan));
}

TEST_F(OnScratchFileSystem, FullDiskFailsTheCopyWithTheSystemsOwnText) {
  // Half the size of the source, so writing starts and then runs out of room.
  const std::unique_ptr<ScratchMount> disk = mount(ScratchMount::Kind::tmpfs, 256);
  if (!disk) GTEST_SKIP() << skip_reason_;
  const fs::path source = dir_.write("in/a.xml", std::string(512 * 1024, 'x'));
  const fs::path copy = disk->path() / "1_a.xml";
  RunCopier copier;

  // Unchecked, as when the disk fills from elsewhere after the check.
  DiagnosticCapture diagnostics;
  const CopyRoundResult result = round_of({{source, copy}}).run(copier);

  EXPECT_EQ(result.failures, (std::vector<NamedFailure>{{path_to_utf8(copy), "нет места на диске"}}));
  // The system's own text goes to the diagnostics; the failure above has the short wording for the
  // user.
  EXPECT_EQ(diagnostics.lines(), (std::vector<std::string>{"Ошибка при копировании файла " + path_to_utf8(source) +
                                                           ": No space left on device"}));
  EXPECT_TRUE(fs::is_empty(disk->path()));  // no temporary file left behind
}

// FAT has no hard links, so the copier must notice this and both count and write each copy in
// full.
TEST_F(OnScratchFileSystem, WithoutLinksEveryCopyIsARealOne) {
  const std::unique_ptr<ScratchMount> disk = mount(ScratchMount::Kind::fat, 8192);
  if (!disk) GTEST_SKIP() << skip_reason_;
  const fs::path plan = dir_.write("in/plan.xml", std::string(5000, 'p'));
  RunCopier copier;
  EXPECT_FALSE(copier.links_work_in(disk->path()));
  const CopySource source = file_copy_source(plan);
  // 5000 bytes take 8192 on the disk, and here all three copies count: 24576 bytes, well within
  // the 8 MiB mounted.
  EXPECT_EQ(copier.bytes_needed({source, source, source}, disk->path()), 3u * 8192u);
  std::vector<std::pair<fs::path, fs::path>> copies;
  for (int i = 0; i < 3; ++i) copies.emplace_back(plan, disk->path() / (std::to_string(i) + "_plan.xml"));
  const CopyRound round = round_of(copies);

  CopyRound::ensure_space_for({&round}, disk->path(), copier);
  DiagnosticCapture quiet;
  // Compared with an empty list, not asked for its size, so that a failing test prints what went
  // wrong.
  EXPECT_EQ(round.run(copier).failures, std::vector<NamedFailure>{});

  // Shows too that finding out about links left no file of its own in the folder.
  EXPECT_EQ(names_in(disk->path()), (std::vector<std::string>{"0_plan.xml", "1_plan.xml", "2_plan.xml"}));
  EXPECT_EQ(read_file(disk->path() / "2_plan.xml"), read_file(plan));
}

}  // namespace
}  // namespace morwick
