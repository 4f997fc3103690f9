// UTF-8 text and file-system paths: Cyrillic names and paths longer than Windows' MAX_PATH
// go through the same calls on every platform.
#include "utf8_path.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "atomic_file.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace morwick {
namespace {

using testing::read_file;
using testing::TempDir;

TEST(Utf8Path, CyrillicTextSurvivesTheRoundTrip) {
  const std::string text = "Архив" + path_to_utf8(fs::path("/").make_preferred()) + "Выписка №1.xml";
  EXPECT_EQ(path_to_utf8(path_from_utf8(text)), text);
  EXPECT_EQ(file_name_of(text), "Выписка №1.xml");
}

// 320 characters of folders, well past MAX_PATH (260): the files are written, copied and read,
// and the text form of the path is the one the user would type (no \\?\ prefix).
TEST(Utf8Path, PathsLongerThanMaxPathWork) {
  TempDir temp;
  std::string folder = temp.text();
  while (folder.size() < 320) folder += path_to_utf8(fs::path("/").make_preferred()) + "Папка_" + std::string(24, 'x');
  const std::string source_text = folder + path_to_utf8(fs::path("/").make_preferred()) + "Выписка.xml";
  const std::string copy_text = folder + path_to_utf8(fs::path("/").make_preferred()) + "копия.xml";

  fs::create_directories(path_from_utf8(folder));
  write_file_atomically(path_from_utf8(source_text), "<a>21:04:0501002:37</a>");
  copy_file_preserving(path_from_utf8(source_text), path_from_utf8(copy_text));

  EXPECT_EQ(read_file(path_from_utf8(copy_text)), "<a>21:04:0501002:37</a>");
  EXPECT_EQ(path_to_utf8(path_from_utf8(copy_text)), copy_text);
  EXPECT_EQ(fs::last_write_time(path_from_utf8(copy_text)), fs::last_write_time(path_from_utf8(source_text)));
}

}  // namespace
}  // namespace morwick
