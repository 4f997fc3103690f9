#include "xml_file_walker.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/temp_dir.hpp"
#include "support/unprivileged.hpp"
#include "utf8_path.hpp"

namespace fs = std::filesystem;

namespace morwick {
namespace {

using testing::TempDir;

// The walk order written the plain recursive way, over the file system's own listing
// order: a directory's matching regular files, then each real sub-directory in turn.
void expected_walk(const fs::path& directory, std::vector<fs::path>& out) {
  std::vector<fs::path> sub_directories;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
    if (entry.is_directory() && !entry.is_symlink()) sub_directories.push_back(entry.path());
    if (has_xml_file_name(path_to_utf8(entry.path().filename())) && entry.is_regular_file()) {
      out.push_back(entry.path());
    }
  }
  for (const fs::path& sub : sub_directories) expected_walk(sub, out);
}

std::vector<fs::path> expected_walk(const fs::path& base) {
  std::vector<fs::path> out;
  expected_walk(base, out);
  return out;
}

std::vector<std::string> names_relative_to(const fs::path& base, const std::vector<fs::path>& paths) {
  std::vector<std::string> names;
  for (const fs::path& path : paths) names.push_back(path_to_utf8(path.lexically_relative(base)));
  return names;
}

TEST(XmlFileName, MatchesXmlSuffixInAnyCase) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"a.xml", true},       {"A.XML", true},       {"b.Xml", true},      {".xml", true},
      {".hidden.xml", true}, {"выписка.XmL", true}, {"a.xml.bak", false}, {"a.xm", false},
      {"axml", false},       {"xml", false},        {"a.xml ", false},    {"", false},
  };
  for (const auto& [name, expected] : cases) {
    EXPECT_EQ(has_xml_file_name(name), expected) << "name: '" << name << "'";
  }
}

TEST(XmlFileWalker, WalksPreOrderOwnFilesFirstInListingOrder) {
  TempDir dir;
  const fs::path base = dir.make_dir("base");
  for (const char* file : {"base/b.xml", "base/A.XML", "base/.hidden.xml", "base/.xml", "base/note.txt",
                           "base/x.xml.bak", "base/d.xml/inner.xml", "base/sub1/c.xml", "base/sub1/deep/e.xml",
                           "base/sub1/deep/deeper/f.xml", "base/sub2/g.xml", "base/Папка/h.xml", "base/sub1/z.xml"}) {
    dir.write(file, "<r/>");
  }
  dir.make_dir("base/empty");

  const std::vector<fs::path> found = walk_xml_files(base);

  EXPECT_EQ(found, expected_walk(base));
  const std::vector<std::string> names = names_relative_to(base, found);
  EXPECT_EQ(names.size(), 11u);
  for (const char* absent : {"note.txt", "x.xml.bak", "d.xml"}) {
    EXPECT_EQ(std::count(names.begin(), names.end(), absent), 0) << absent;
  }
  // Every file of a directory comes before anything of its sub-directories.
  const auto position = [&](const std::string& name) {
    return std::find(names.begin(), names.end(), name) - names.begin();
  };
  EXPECT_LT(position("sub1/z.xml"), position("sub1/deep/e.xml"));
  EXPECT_LT(position("sub1/deep/e.xml"), position("sub1/deep/deeper/f.xml"));
  EXPECT_LT(position("b.xml"), position("d.xml/inner.xml"));
}

TEST(XmlFileWalker, FollowsLinksToFilesButNotToDirectories) {
  TempDir dir;
  const fs::path base = dir.make_dir("base");
  const fs::path outside = dir.write("outside/real.xml", "<r/>");
  dir.write("outside/other.xml", "<r/>");
  dir.write("base/sub/own.xml", "<r/>");
  fs::create_symlink(outside, base / "linked.xml");
  fs::create_symlink(dir.path() / "outside", base / "linked_dir");
  fs::create_symlink(dir.path() / "outside", base / "linked_dir.xml");
  fs::create_symlink(base / "nowhere.xml", base / "broken.xml");
  fs::create_symlink(base / "loop.xml", base / "loop.xml");
  fs::create_symlink(base, base / "sub" / "back_to_base");

  const std::vector<std::string> names = names_relative_to(base, walk_xml_files(base));

  EXPECT_EQ(names, (std::vector<std::string>{"linked.xml", "sub/own.xml"}));
}

TEST(XmlFileWalker, BaseThatIsALinkIsWalkedUnderTheLinkPath) {
  TempDir dir;
  dir.write("real/a.xml", "<r/>");
  fs::create_symlink(dir.path() / "real", dir.path() / "via_link");

  EXPECT_EQ(walk_xml_files(dir.path() / "via_link"), (std::vector<fs::path>{dir.path() / "via_link" / "a.xml"}));
}

TEST(XmlFileWalker, BaseThatIsAFileOrMissingGivesNothing) {
  TempDir dir;
  const fs::path file = dir.write("a.xml", "<r/>");

  EXPECT_TRUE(walk_xml_files(file).empty());
  EXPECT_TRUE(walk_xml_files(dir.path() / "missing").empty());
}

TEST(XmlFileWalker, RelativeBaseGivesRelativePaths) {
  TempDir dir;
  dir.write("tree/sub/a.xml", "<r/>");
  const fs::path previous = fs::current_path();
  fs::current_path(dir.path());
  std::vector<fs::path> found;
  try {
    found = walk_xml_files("tree");
  } catch (...) {
    fs::current_path(previous);
    throw;
  }
  fs::current_path(previous);

  EXPECT_EQ(found, (std::vector<fs::path>{fs::path("tree") / "sub" / "a.xml"}));
}

TEST(XmlFileWalker, EntryWhoseKindCannotBeDeterminedFailsTheWalk) {
  TempDir dir;
  const fs::path base = dir.make_dir("base");
  // The target's single component is longer than any file name may be.
  fs::create_symlink(std::string(300, 'n'), base / "unknowable.xml");

  EXPECT_THROW(walk_xml_files(base), fs::filesystem_error);
}

TEST(XmlFileWalker, DirectoriesWithoutReadPermissionAreSkippedSilently) {
  TempDir dir;
  const fs::path base = dir.make_dir("base");
  dir.write("base/a.xml", "<r/>");
  dir.write("base/locked/hidden.xml", "<r/>");
  dir.write("base/open/b.xml", "<r/>");
  dir.write("base/open/locked_too/hidden.xml", "<r/>");
  dir.write("base/open/after/c.xml", "<r/>");
  fs::permissions(dir.path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  fs::permissions(base / "locked", fs::perms::none);
  fs::permissions(base / "open" / "locked_too", fs::perms::owner_exec | fs::perms::others_exec);

  const std::optional<std::string> walked = testing::run_unprivileged([&] {
    std::string text;
    for (const std::string& name : names_relative_to(base, walk_xml_files(base))) text += name + "\n";
    text += "--\n";
    text += std::to_string(walk_xml_files(base / "locked").size());
    return text;
  });
  if (!walked) GTEST_SKIP() << "cannot run a check without the right to override permissions";

  std::string expected_tail = "--\n0";
  EXPECT_TRUE(walked->ends_with(expected_tail)) << *walked;
  const std::string listed = walked->substr(0, walked->size() - expected_tail.size());
  // Sibling order follows the listing; only membership is fixed here.
  EXPECT_EQ(listed.size(), std::string("a.xml\nopen/b.xml\nopen/after/c.xml\n").size()) << listed;
  for (const char* name : {"a.xml\n", "open/b.xml\n", "open/after/c.xml\n"}) {
    EXPECT_NE(listed.find(name), std::string::npos) << listed;
  }
  EXPECT_EQ(listed.find("hidden"), std::string::npos) << listed;
}

}  // namespace
}  // namespace morwick
