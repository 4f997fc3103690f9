// A document read from its file: every byte in order whatever the caller's block size, the
// end told where the file's size says (and past it when the file grew), a new start after
// the end, and a file that cannot be opened reported with the system's reason.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>
#include <system_error>

#include "support/case_name.hpp"
#include "support/temp_dir.hpp"
#include "xml/byte_source.hpp"

namespace morwick {
namespace {

// All the source gives, in reads of block bytes.
std::string read_all(ByteSource& source, std::size_t block) {
  std::string bytes;
  std::string buffer(block, '\0');
  for (std::size_t count; (count = source.read(buffer.data(), buffer.size())) != 0;) bytes.append(buffer, 0, count);
  return bytes;
}

std::string pattern_of(std::size_t size) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i % 23);
  return text;
}

struct FileCase {
  std::string name;
  std::size_t file_bytes;
  std::size_t block;
};

void PrintTo(const FileCase& c, std::ostream* out) { *out << c.name; }

class FileByteSourceTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(FileByteSourceTest, GivesEveryByteAndItsSize) {
  const FileCase& c = GetParam();
  const testing::TempDir dir;
  const std::string content = pattern_of(c.file_bytes);
  FileByteSource source(dir.write("a.xml", content));
  EXPECT_EQ(source.known_size(), c.file_bytes);
  EXPECT_EQ(read_all(source, c.block), content);
  // The end stays the end, and a new start gives it all again.
  char byte = 0;
  EXPECT_EQ(source.read(&byte, 1), 0u);
  source.rewind();
  EXPECT_EQ(read_all(source, c.block), content);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FileByteSourceTest,
                         ::testing::Values(FileCase{"empty", 0, 64}, FileCase{"smaller_than_the_block", 100, 4096},
                                           FileCase{"exactly_one_block", 4096, 4096},
                                           FileCase{"one_byte_past_a_block", 4097, 4096},
                                           FileCase{"many_blocks", 100000, 4096}, FileCase{"byte_by_byte", 40, 1}),
                         testing::name_of_case<FileCase>);

TEST(FileByteSource, AFileThatGrewAfterItWasOpenedIsReadToItsNewEnd) {
  const testing::TempDir dir;
  const std::filesystem::path path = dir.write("a.xml", "<a>");
  FileByteSource source(path);
  std::ofstream(path, std::ios::binary | std::ios::app) << "21:01:0101001:1</a>";
  EXPECT_EQ(read_all(source, 4096), "<a>21:01:0101001:1</a>");
}

TEST(FileByteSource, AMissingFileFailsWithTheSystemsReason) {
  const testing::TempDir dir;
  try {
    FileByteSource source(dir.path() / "нет.xml");
    FAIL() << "opened a file that is not there";
  } catch (const std::system_error& failure) {
    EXPECT_EQ(failure.code(), std::errc::no_such_file_or_directory);
  }
}

}  // namespace
}  // namespace morwick
