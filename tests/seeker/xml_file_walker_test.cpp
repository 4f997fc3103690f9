/*
 * Builds small directory trees on the real disk, runs walk_xml_files over them and compares the
 * returned list with one written out by hand, so the order of the walk is checked along with its
 * contents. Most trees come from TempDir, and the found paths are cut down to names relative to
 * the base to keep the expectations independent of where the temporary folder lies. Where a folder
 * or entry cannot be read, a DiagnosticCapture set up before the walk collects the messages, and
 * the test checks both that the trouble is named and that later entries are still found.
 */
#include "seeker/xml_file_walker.hpp"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <string>
#include <vector>

#include "fs/atomic_file.hpp"
#include "platform/diagnostics.hpp"
#include "platform/utf8_path.hpp"
#include "support/temp_dir.hpp"
#include "support/unprivileged.hpp"
#include "support/windows_skip.hpp"

namespace fs = std::filesystem;

namespace morwick {
namespace {

using testing::TempDir;

// Keeps the paths as the walk gave them, for the tests where the spelling of the base is itself
// the point; names_relative_to would hide it.
std::vector<fs::path> paths_of(const std::vector<WalkedFile>& files) {
  std::vector<fs::path> paths;
  for (const WalkedFile& file : files) paths.push_back(file.path);
  return paths;
}

// Turns each found path into its UTF-8 name below base, in the order of the walk. The work is
// purely lexical: links are not resolved and the disk is not touched, so base must be spelt as it
// was given to the walk.
std::vector<std::string> names_relative_to(const fs::path& base, const std::vector<WalkedFile>& files) {
  std::vector<std::string> names;
  // With "/" on every platform, as the expectations are written.
  for (const WalkedFile& file : files) {
    // In C++20 this yields char8_t text, which does not convert to std::string, hence the copy
    // unit by unit on the next line.
    const std::u8string name = file.path.lexically_relative(base).generic_u8string();
    names.emplace_back(name.begin(), name.end());
  }
  return names;
}

TEST(XmlFileName, MatchesXmlSuffixInAnyCase) {
  // The dot is part of the suffix, so "xml" and "axml" fail while a bare ".xml" passes. The suffix
  // must also be the very end of the name: one trailing space, as in "a.xml ", is enough to fail
  // it.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"a.xml", true},       {"A.XML", true},       {"b.Xml", true},      {".xml", true},
      {".hidden.xml", true}, {"выписка.XmL", true}, {"a.xml.bak", false}, {"a.xm", false},
      {"axml", false},       {"xml", false},        {"a.xml ", false},    {"", false},
  };
  for (const auto& [name, expected] : cases) {
    EXPECT_EQ(has_xml_file_name(name), expected) << "name: '" << name << "'";
  }
}

TEST(XmlFileWalker, WalksPreOrderOwnFilesFirstSortedByName) {
  TempDir dir;
  const fs::path base = dir.make_dir("base");
  // The folder d.xml bears a document's name but must be walked as a folder, not listed. Of the 18
  // files, note.txt and x.xml.bak are to be left out, which leaves 16 names.
  for (const char* file : {"base/b.xml", "base/A.XML", "base/.hidden.xml", "base/.xml", "base/note.txt",
                           "base/x.xml.bak", "base/d.xml/inner.xml", "base/sub1/c.xml", "base/sub1/deep/e.xml",
                           "base/sub1/deep/deeper/f.xml", "base/sub2/g.xml", "base/Папка/h.xml", "base/sub1/z.xml",
                           "base/B2.xml", "base/ёж.xml", "base/Ёлка.xml", "base/10.xml", "base/9.xml"}) {
    dir.write(file, "<r/>");
  }
  // A folder with nothing in it must add nothing to the list.
  dir.make_dir("base/empty");

  const std::vector<std::string> names = names_relative_to(base, walk_xml_files(base));

  // Byte order of the UTF-8 names: digits, then capitals, then small letters, then Cyrillic
  // (Ё U+0401 before ё U+0451, whatever follows); each directory's own files before its
  // sub-directories.
  EXPECT_EQ(names,
            (std::vector<std::string>{".hidden.xml", ".xml", "10.xml", "9.xml", "A.XML", "B2.xml", "b.xml", "Ёлка.xml",
                                      "ёж.xml", "d.xml/inner.xml", "sub1/c.xml", "sub1/z.xml", "sub1/deep/e.xml",
                                      "sub1/deep/deeper/f.xml", "sub2/g.xml", "Папка/h.xml"}));
}

TEST(XmlFileWalker, ArchivesTakeTheirPlaceInNameOrderOnlyWhenAsked) {
  TempDir dir;
  const fs::path base = dir.make_dir("base");
  for (const char* file :
       {"base/c.xml", "base/B.ZIP", "base/a.xml", "base/d.zip.part", "base/sub/e.zip", "base/results/r.zip"}) {
    dir.write(file, "x");
  }

  // B.ZIP comes before a.xml because "B" (0x42) sorts below "a" (0x61): archives are merged into
  // the byte order, not grouped. The archive in results stays out because that folder is excluded,
  // and d.zip.part because .zip is not its ending.
  EXPECT_EQ(names_relative_to(base, walk_xml_files(base, {base / "results"}, true)),
            (std::vector<std::string>{"B.ZIP", "a.xml", "c.xml", "sub/e.zip"}));
  // Without the last argument archives are not listed, and sub, which holds nothing else, leaves
  // no trace.
  EXPECT_EQ(names_relative_to(base, walk_xml_files(base, {base / "results"})),
            (std::vector<std::string>{"a.xml", "c.xml"}));
}

// Directory iteration gives entries in an unspecified order, often related to their creation.
// Creating the same seven files in opposite orders shows that the walk sorts for itself.
TEST(XmlFileWalker, OrderDoesNotDependOnTheOrderOfCreation) {
  TempDir dir;
  const std::vector<std::string> files = {"k.xml", "a.xml", "m/z.xml", "m/b.xml", "c/y.xml", "Z.xml", "ж.xml"};
  for (std::size_t i = 0; i < files.size(); ++i) dir.write("forward/" + files[i], "<r/>");
  // The test reads i before lowering it, so the body sees 6 down to 0 and the unsigned index is
  // never used after wrapping round.
  for (std::size_t i = files.size(); i-- > 0;) dir.write("backward/" + files[i], "<r/>");

  EXPECT_EQ(names_relative_to(dir.path() / "forward", walk_xml_files(dir.path() / "forward")),
            names_relative_to(dir.path() / "backward", walk_xml_files(dir.path() / "backward")));
}

TEST(XmlFileWalker, LeavesOutFoldersByIdentityWhateverTheirPath) {
  MORWICK_SKIP_ON_WINDOWS(testing::kNoSymbolicLinks);
  TempDir dir;
  const fs::path base = dir.make_dir("base");
  dir.write("base/a.xml", "<r/>");
  dir.write("base/results/all_xml_files/21_04_0501002_37_a.xml", "<r/>");
  dir.write("base/sub/results/b.xml", "<r/>");  // another folder of the same name
  // The link lies outside base and is what the walk is told to exclude, so comparing path text
  // would not recognise base/results by it.
  fs::create_directory_symlink(base / "results", dir.path() / "link_to_results");
  // Links to files are followed elsewhere, but this one leads into the excluded folder, so the
  // copy must not come back in through it.
  fs::create_symlink(base / "results" / "all_xml_files" / "21_04_0501002_37_a.xml", base / "link_to_a_copy.xml");

  // An excluded folder that does not exist is no error and excludes nothing.
  EXPECT_EQ(names_relative_to(base, walk_xml_files(base, {dir.path() / "link_to_results", dir.path() / "missing"})),
            (std::vector<std::string>{"a.xml", "sub/results/b.xml"}));
  // The excluded path climbs from base/sub to the temporary folder and down into base again, so it
  // is the base itself and nothing is left to walk.
  EXPECT_TRUE(walk_xml_files(base, {base / "sub" / ".." / ".." / "base"}).empty());
}

// A run leaves its lock file in its results folder. Once the run is over and another results
// folder is chosen, that folder is an ordinary one below the XML folder: its copy folders hold
// copies, which read again would count every document twice and copy the copies.
TEST(XmlFileWalker, CopyFoldersOfAnEarlierRunsResultsArePassedOverAndNamed) {
  TempDir dir;
  const fs::path base = dir.make_dir("base");
  dir.write("base/a.xml", "<r/>");
  // The lock file is what marks its folder as earlier results; it is empty here, so its presence
  // alone must be enough. Only the copy folders directly beside it are affected.
  dir.write("base/Результаты/.morwick-run.lock", "");
  dir.write("base/Результаты/all_xml_files/21_04_0501002_37_a.xml", "<r/>");
  dir.write("base/Результаты/matching_cadastral_files/21_04_0501002_37_a.xml", "<r/>");
  dir.write("base/Результаты/own.xml", "<r/>");                  // the user's own file there
  dir.write("base/Результаты/sub/all_xml_files/b.xml", "<r/>");  // no marker beside this one
  dir.write("base/elsewhere/all_xml_files/c.xml", "<r/>");

  std::vector<NamedFailure> skipped;
  DiagnosticCapture capture;
  // No folder is excluded by the caller here, so whatever is passed over is the walk's own
  // decision, reported through the last argument.
  EXPECT_EQ(names_relative_to(base, walk_xml_files(base, {}, false, &skipped)),
            (std::vector<std::string>{"a.xml", "elsewhere/all_xml_files/c.xml", "Результаты/own.xml",
                                      "Результаты/sub/all_xml_files/b.xml"}));
  const std::string reason = "папка копий прежней обработки: в ней копии, они не читаются";
  const fs::path results = base / path_from_utf8("Результаты");
  // The passed-over folders are reported with full paths and in name order, each with the reason a
  // user will read.
  EXPECT_EQ(skipped, (std::vector<NamedFailure>{{path_to_utf8(results / "all_xml_files"), reason},
                                                {path_to_utf8(results / "matching_cadastral_files"), reason}}));
  // Each of the two folders also gives one diagnostic line. This is counted before the second walk
  // below, whose output would otherwise fall into the same capture.
  EXPECT_EQ(capture.lines().size(), 2u);

  // Chosen as the XML folder itself, an earlier results folder is read whole.
  EXPECT_EQ(names_relative_to(results, walk_xml_files(results)),
            (std::vector<std::string>{"own.xml", "all_xml_files/21_04_0501002_37_a.xml",
                                      "matching_cadastral_files/21_04_0501002_37_a.xml", "sub/all_xml_files/b.xml"}));
}

#ifndef _WIN32
// Creates a chain of directories whose full path is longer than the platform allows (which
// mkdir on the full path would refuse) with a document at its end.
fs::path make_too_long_path(const fs::path& under) {
  // At 200 bytes the component is within the usual limit of 255 for one name; only the whole path
  // becomes too long. Twenty-five levels of 201 bytes, separator included, make 5025, past the
  // 4096 of Linux.
  const std::string component(200, 'd');
  int fd = ::open(under.c_str(), O_RDONLY | O_DIRECTORY);
  fs::path path = under;
  for (int level = 0; level < 25; ++level) {
    ::mkdirat(fd, component.c_str(), 0755);
    // Each level is opened relative to the one above, so the system is never handed the long path.
    // The parent is closed once its child is open, which keeps one descriptor held between steps.
    const int next = ::openat(fd, component.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(fd);
    fd = next;
    // The path grows as text only and is not used for access here.
    path /= component;
  }
  ::close(::openat(fd, "deep.xml", O_WRONLY | O_CREAT, 0644));
  ::close(fd);
  return path;
}
#endif

TEST(XmlFileWalker, PathLongerThanThePlatformAllowsIsNamedAndTheWalkGoesOn) {
#ifdef _WIN32
  MORWICK_SKIP_ON_WINDOWS("the chain of long folder names is made with POSIX openat and mkdirat");
#else
  TempDir dir;
  const fs::path base = dir.make_dir("base");
  dir.write("base/a.xml", "<r/>");
  dir.write("base/z/b.xml", "<r/>");
  // The chain's name starts with "d", so it falls between a.xml and z in the walk. Finding z/b.xml
  // therefore proves that the walk went on after the failure.
  make_too_long_path(base);

  DiagnosticCapture capture;
  // The names are taken before the chain is moved, while the tree is still whole.
  const std::vector<std::string> names = names_relative_to(base, walk_xml_files(base));
  // TempDir's cleanup goes by full paths too: cut the chain short first.
  const std::string too_long = std::string(200, 'd');
  const fs::path moved = dir.path() / "moved";
  // The fifth level lies 5 × 201 = 1005 bytes below base, short enough for rename to reach by full
  // path. Four levels stay behind under base.
  fs::rename(base / too_long / too_long / too_long / too_long / too_long, moved);
  std::system(("rm -rf '" + moved.string() + "'").c_str());

  EXPECT_EQ(names.front(), "a.xml");
  EXPECT_EQ(names.back(), "z/b.xml");
  const std::vector<std::string> lines = capture.lines();
  // Stops the test unless there is exactly one line, since lines[0] below must exist. One line
  // also means the failure is not repeated for the levels above.
  ASSERT_EQ(lines.size(), 1u);
  // How deep the walk gets depends on the length of the temporary folder's own path, so only the
  // start of the named directory is compared, and the system's reason at the end.
  EXPECT_TRUE(lines[0].starts_with("Ошибка при чтении директории " + path_to_utf8(base / too_long))) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(": File name too long")) << lines[0];
#endif
}

// Five levels of 55 Cyrillic letters: the deepest folder lies past Windows' MAX_PATH (260),
// and is walked like the others when the base is given as the run gives it.
TEST(XmlFileWalker, FoldersDeeperThanMaxPathAreWalked) {
  TempDir dir;
  std::string level;
  // The letter takes two bytes in UTF-8, so one name is 110 bytes on POSIX and 55 units on
  // Windows, within the limit for a single name on both.
  for (int i = 0; i < 55; ++i) level += "п";
  const std::string separator = path_to_utf8(fs::path("/").make_preferred());
  std::string folder = dir.text("base");
  std::vector<std::string> expected;
  std::string relative;
  // Every depth gets a file of its own, so a walk that stops early shows at which level. Expected
  // names use "/" because names_relative_to returns them so, while the folder on disk is built
  // with the native separator.
  for (int depth = 1; depth <= 5; ++depth) {
    folder += separator + level;
    relative += level + "/";
    fs::create_directories(system_path(path_from_utf8(folder)));
    write_file_atomically(path_from_utf8(folder + separator + "d" + std::to_string(depth) + ".xml"), "<r/>");
    expected.push_back(relative + "d" + std::to_string(depth) + ".xml");
  }
  // Guards the premise: five levels add at least 5 × 56 = 280 units to the base. With a shorter
  // path the test would pass without proving anything.
  ASSERT_GT(path_from_utf8(folder).native().size(), 260u);

  DiagnosticCapture capture;
  const fs::path base = path_from_utf8(dir.text("base"));
  EXPECT_EQ(names_relative_to(base, walk_xml_files(base)), expected);
  // Reaching the files is not enough; the depth must not cause a complaint either.
  EXPECT_TRUE(capture.lines().empty());
}

// Windows' Win32 form drops a trailing dot or space from a name; the walk keeps them, so such
// folders are read like any other.
TEST(XmlFileWalker, FoldersEndingInADotOrASpaceAreWalked) {
  TempDir dir;
  const std::string separator = path_to_utf8(fs::path("/").make_preferred());
  for (const char* folder : {"dot.", "space "}) {
    const std::string text = dir.text("base") + separator + folder;
    fs::create_directories(system_path(path_from_utf8(text)));
    write_file_atomically(path_from_utf8(text + separator + "a.xml"), "<r/>");
  }
  DiagnosticCapture capture;
  const fs::path base = path_from_utf8(dir.text("base"));
  EXPECT_EQ(names_relative_to(base, walk_xml_files(base)), (std::vector<std::string>{"dot./a.xml", "space /a.xml"}));
  EXPECT_TRUE(capture.lines().empty());
}

// other.xml is reachable only through the linked directories, so its absence from the list shows
// that they are not entered.
TEST(XmlFileWalker, FollowsLinksToFilesButNotToDirectories) {
  MORWICK_SKIP_ON_WINDOWS(testing::kNoSymbolicLinks);
  TempDir dir;
  const fs::path base = dir.make_dir("base");
  const fs::path outside = dir.write("outside/real.xml", "<r/>");
  dir.write("outside/other.xml", "<r/>");
  dir.write("base/sub/own.xml", "<r/>");
  fs::create_symlink(outside, base / "linked.xml");
  fs::create_symlink(dir.path() / "outside", base / "linked_dir");
  // A link to a directory whose name ends in .xml is neither a document nor a folder to walk.
  fs::create_symlink(dir.path() / "outside", base / "linked_dir.xml");
  // The target of this link does not exist, and the next link points to itself; neither leads to a
  // file, so neither may be listed or stop the walk.
  fs::create_symlink(base / "nowhere.xml", base / "broken.xml");
  fs::create_symlink(base / "loop.xml", base / "loop.xml");
  // Following this link would lead back to the base and round again without end.
  fs::create_symlink(base, base / "sub" / "back_to_base");

  const std::vector<std::string> names = names_relative_to(base, walk_xml_files(base));

  EXPECT_EQ(names, (std::vector<std::string>{"linked.xml", "sub/own.xml"}));
}

// The base is the exception to the rule that linked directories are not entered: the caller chose
// it. Whole paths are compared to show that results stay under via_link and not under real.
TEST(XmlFileWalker, BaseThatIsALinkIsWalkedUnderTheLinkPath) {
  MORWICK_SKIP_ON_WINDOWS(testing::kNoSymbolicLinks);
  TempDir dir;
  dir.write("real/a.xml", "<r/>");
  fs::create_symlink(dir.path() / "real", dir.path() / "via_link");

  EXPECT_EQ(paths_of(walk_xml_files(dir.path() / "via_link")),
            (std::vector<fs::path>{dir.path() / "via_link" / "a.xml"}));
}

TEST(XmlFileWalker, BaseThatIsAFileOrMissingGivesNothing) {
  TempDir dir;
  const fs::path file = dir.write("a.xml", "<r/>");

  // A file given as the base is not treated as a tree of one document, even with a fitting name.
  EXPECT_TRUE(walk_xml_files(file).empty());
  EXPECT_TRUE(walk_xml_files(dir.path() / "missing").empty());
}

TEST(XmlFileWalker, RelativeBaseGivesRelativePaths) {
  TempDir dir;
  dir.write("tree/sub/a.xml", "<r/>");
  // The current directory belongs to the whole process, so it must be put back before the test
  // ends, whichever way the walk ends; later tests would otherwise run inside a removed folder.
  const fs::path previous = fs::current_path();
  fs::current_path(dir.path());
  // Declared outside the try block so that the comparison is made after the directory is restored.
  std::vector<fs::path> found;
  try {
    found = paths_of(walk_xml_files("tree"));
  } catch (...) {
    fs::current_path(previous);
    throw;
  }
  fs::current_path(previous);

  EXPECT_EQ(found, (std::vector<fs::path>{fs::path("tree") / "sub" / "a.xml"}));
}

TEST(XmlFileWalker, EntryWhoseKindCannotBeToldIsNamedAndTheWalkGoesOn) {
  MORWICK_SKIP_ON_WINDOWS(testing::kNoSymbolicLinks);
  TempDir dir;
  const fs::path base = dir.make_dir("base");
  dir.write("base/z.xml", "<r/>");
  // The target's single component is longer than any file name may be.
  fs::create_symlink(std::string(300, 'n'), base / "unknowable.xml");

  // Creating a link does not check its target, so the trouble appears only when the walk resolves
  // it: a name of 300 bytes is over the limit of 255, which is a different error from a missing
  // file. The message names the link, not its target.
  DiagnosticCapture capture;
  EXPECT_EQ(names_relative_to(base, walk_xml_files(base)), (std::vector<std::string>{"z.xml"}));
  EXPECT_EQ(capture.lines(),
            (std::vector<std::string>{"Ошибка при обработке файла " + path_to_utf8(base / "unknowable.xml") +
                                      ": File name too long"}));
}

TEST(XmlFileWalker, DirectoriesWithoutReadPermissionAreNamedAndSkipped) {
  TempDir dir;
  const fs::path base = dir.make_dir("base");
  dir.write("base/a.xml", "<r/>");
  dir.write("base/locked/hidden.xml", "<r/>");
  dir.write("base/open/b.xml", "<r/>");
  dir.write("base/open/locked_too/hidden.xml", "<r/>");
  dir.write("base/open/after/c.xml", "<r/>");
  // The walk below runs without the owner's rights, so others must be able to list and enter the
  // temporary folder itself.
  fs::permissions(dir.path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  fs::permissions(base / "locked", fs::perms::none);
  // Execute without read lets the folder be entered but not listed, a different refusal from
  // locked, which allows nothing.
  fs::permissions(base / "open" / "locked_too", fs::perms::owner_exec | fs::perms::others_exec);

  // A privileged user passes over permission bits and would see no refusal, hence the unprivileged
  // run. Everything it finds comes back as one string: names, diagnostics, a "--" line and a
  // count.
  const std::optional<std::string> walked = testing::run_unprivileged([&] {
    std::string text;
    DiagnosticCapture capture;
    for (const std::string& name : names_relative_to(base, walk_xml_files(base))) text += name + "\n";
    for (const std::string& line : capture.lines()) text += line + "\n";
    text += "--\n";
    // A base that cannot be read gives an empty list, not an exception. The captured lines were
    // copied out above, so this walk's own message is not in the text.
    text += std::to_string(walk_xml_files(base / "locked").size());
    return text;
  });
  if (!walked) GTEST_SKIP() << "cannot run a check without the right to override permissions";

  const std::string denied = ": Permission denied\n";
  // Diagnostics follow the order of the walk: locked comes before open, and so before
  // open/locked_too. c.xml shows that the readable sibling of a locked folder is still read.
  EXPECT_EQ(*walked,
            "a.xml\nopen/b.xml\nopen/after/c.xml\n"
            "Ошибка при чтении директории " +
                path_to_utf8(base / "locked") + denied + "Ошибка при чтении директории " +
                path_to_utf8(base / "open" / "locked_too") + denied + "--\n0");
}

}  // namespace
}  // namespace morwick
