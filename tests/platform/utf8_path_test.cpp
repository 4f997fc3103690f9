// UTF-8 text and file-system paths: Cyrillic names and paths longer than Windows' MAX_PATH
// go through the same calls on every platform.
#include "platform/utf8_path.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <utility>

#include "fs/atomic_file.hpp"
#include "support/case_name.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace morwick {
namespace {

using testing::read_file;
using testing::TempDir;

TEST(Utf8Path, CyrillicTextSurvivesTheRoundTrip) {
  const std::string text = "Архив" + path_to_utf8(fs::path("/").make_preferred()) + "Выписка №1.xml";
  EXPECT_EQ(path_to_utf8(path_from_utf8(text)), text);
  EXPECT_EQ(utf8_path_text(text), text);
  EXPECT_EQ(file_name_of(text), "Выписка №1.xml");
}

// Copy names are made of file names: the short way must agree with the path type's on every
// shape of path a document can have.
TEST(Utf8Path, FileNameAgreesWithThePathType) {
  for (const std::string text :
       {"a.xml", "sub/a.xml", "sub//a.xml", "архив.zip/inner.zip/Выписка.xml", "sub/", "/", "", "a b (2).XML",
        "/abs/path/a.xml", "sub\\a.xml", "C:a.xml", "C:\\sub\\a.xml", "\\\\server\\share\\a.xml"}) {
    EXPECT_EQ(file_name_of(text), path_to_utf8(path_from_utf8(text).filename())) << text;
  }
}

// 320 characters of folders, well past MAX_PATH (260): the files are written, copied and read,
// and the text form of the path is the one the user would type (no \\?\ prefix).
TEST(Utf8Path, PathsLongerThanMaxPathWork) {
  TempDir temp;
  std::string folder = temp.text();
  while (folder.size() < 320) folder += path_to_utf8(fs::path("/").make_preferred()) + "Папка_" + std::string(24, 'x');
  const std::string source_text = folder + path_to_utf8(fs::path("/").make_preferred()) + "Выписка.xml";
  const std::string copy_text = folder + path_to_utf8(fs::path("/").make_preferred()) + "копия.xml";

  fs::create_directories(system_path(path_from_utf8(folder)));
  write_file_atomically(path_from_utf8(source_text), "<a>21:04:0501002:37</a>");
  copy_file_preserving(path_from_utf8(source_text), path_from_utf8(copy_text));

  EXPECT_EQ(read_file(path_from_utf8(copy_text)), "<a>21:04:0501002:37</a>");
  EXPECT_EQ(path_to_utf8(path_from_utf8(copy_text)), copy_text);
  EXPECT_EQ(fs::last_write_time(system_path(path_from_utf8(copy_text))),
            fs::last_write_time(system_path(path_from_utf8(source_text))));
}

#ifdef _WIN32
struct SystemPathCase {
  const char* name;
  std::wstring given;
  std::wstring expected;  // "{cwd}" stands for the current folder, "{drive}" for its drive

  friend void PrintTo(const SystemPathCase& c, std::ostream* os) { *os << c.name; }
};

class SystemPath : public ::testing::TestWithParam<SystemPathCase> {};

// Every form a user can give reaches the system as one absolute \\?\ path.
TEST_P(SystemPath, GivesTheLongFormOfEveryForm) {
  const std::wstring cwd = fs::current_path().native();
  std::wstring expected = GetParam().expected;
  for (const auto& [mark, value] : {std::pair<std::wstring, std::wstring>{L"{cwd}", cwd},
                                    std::pair<std::wstring, std::wstring>{L"{drive}", cwd.substr(0, 2)}}) {
    if (const std::size_t at = expected.find(mark); at != std::wstring::npos) expected.replace(at, mark.size(), value);
  }
  EXPECT_EQ(system_path(fs::path(GetParam().given)).native(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, SystemPath,
    ::testing::Values(SystemPathCase{"DriveAbsolute", LR"(C:\a\b)", LR"(\\?\C:\a\b)"},
                      SystemPathCase{"ForwardSlashesAndTrailingSeparator", L"C:/a/b/", LR"(\\?\C:\a\b)"},
                      SystemPathCase{"DotsResolved", LR"(C:\a\..\b\.\c)", LR"(\\?\C:\b\c)"},
                      SystemPathCase{"DriveRootStaysShort", L"C:/", LR"(C:\)"},
                      SystemPathCase{"TrailingSpaceAndDotKept", LR"(C:\trail \x.)", LR"(\\?\C:\trail \x.)"},
                      SystemPathCase{"Share", LR"(\\server\share\x)", LR"(\\?\UNC\server\share\x)"},
                      SystemPathCase{"AlreadyLong", LR"(\\?\D:\x)", LR"(\\?\D:\x)"},
                      SystemPathCase{"Relative", LR"(rel\x)", LR"(\\?\{cwd}\rel\x)"},
                      SystemPathCase{"RootRelative", LR"(\top\x)", LR"(\\?\{drive}\top\x)"}),
    testing::name_of_case<SystemPathCase>);

// "D:folder" is relative to the current folder of drive D.
TEST(SystemPath, DriveRelativeIsResolvedOnItsDrive) {
  const std::wstring drive = fs::current_path().native().substr(0, 2);
  const std::wstring long_form = system_path(fs::path(drive + L"sub")).native();
  EXPECT_TRUE(long_form.starts_with(LR"(\\?\)" + drive + L"\\")) << long_form.size();
  EXPECT_TRUE(long_form.ends_with(L"\\sub")) << long_form.size();
}

// A folder named through the drive's current folder reads as Windows users write paths.
TEST(FolderFromUtf8, DriveRelativeFolderIsMadeAbsoluteOnItsDrive) {
  const std::string drive = path_to_utf8(fs::current_path().root_name());
  EXPECT_EQ(folder_from_utf8(drive), fs::current_path());
  EXPECT_EQ(folder_from_utf8(drive + "sub"), fs::current_path() / "sub");
  EXPECT_EQ(folder_from_utf8("sub"), fs::path("sub"));
}
#endif

}  // namespace
}  // namespace morwick
